// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <curl/curl.h>

#include "core/Error.h"

namespace vendlore {

// The libcurl entry points the HTTP client uses, looked up in the shared library at run time:
// a program that links libcurl maps it and the score of libraries it needs before main(), while
// most starts of the client make their first request only after the window is up.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_cleanup) url_cleanup;
};

// The libcurl the client was built against (its soname).
#ifdef _WIN32
inline constexpr char kCurlLibrary[] = "libcurl-4.dll";
#else
inline constexpr char kCurlLibrary[] = "libcurl.so.4";
#endif

// Loads `library`, looks up every entry point and runs curl_global_init. The library stays
// loaded. The error names the library and why it could not be used.
Result<CurlApi> LoadCurlLibrary(const char* library);

// kCurlLibrary, loaded on the first call (from any thread); later calls give the same result.
const Result<CurlApi>& SharedCurl();

}  // namespace vendlore
