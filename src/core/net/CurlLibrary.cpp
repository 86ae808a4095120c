// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/net/CurlLibrary.h"

#include <string>

#include "core/system/SharedLibrary.h"

namespace vendlore {
namespace {

// Opens libcurl at run time and fills a CurlApi table with its functions, looked up by name.
// LoadCurlLibrary fills the members through Bind, stopping at the first name not found, which Bind
// leaves in `missing` for the error text; only a complete table gets as far as global_init.
// SharedCurl does this once and hands out the one result.
template <typename Function>
bool Bind(LibraryHandle library, const char* name, Function& slot, std::string& missing) {
    void* symbol = FindSymbol(library, name);
    if (symbol == nullptr) {
        missing = name;
        return false;
    }
    slot = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

Result<CurlApi> LoadCurlLibrary(const char* library) {
    std::string reason;
    LibraryHandle handle = OpenLibrary(library, reason);
    if (handle == nullptr) {
        return Error{std::string("cannot load the HTTP library ") + library + ": " + reason};
    }
    CurlApi api{};
    std::string missing;
// The member name makes the symbol name: easy_init is looked up as "curl_easy_init", so a member
// must be spelt as in libcurl.
#define VENDLORE_BIND(member) Bind(handle, "curl_" #member, api.member, missing)
    const bool complete =
        VENDLORE_BIND(global_init) && VENDLORE_BIND(easy_init) && VENDLORE_BIND(easy_cleanup) &&
        VENDLORE_BIND(easy_setopt) && VENDLORE_BIND(easy_getinfo) && VENDLORE_BIND(easy_strerror) &&
        VENDLORE_BIND(multi_init) && VENDLORE_BIND(multi_cleanup) &&
        VENDLORE_BIND(multi_add_handle) && VENDLORE_BIND(multi_remove_handle) &&
        VENDLORE_BIND(multi_perform) && VENDLORE_BIND(multi_poll) && VENDLORE_BIND(multi_wakeup) &&
        VENDLORE_BIND(multi_info_read) && VENDLORE_BIND(slist_append) &&
        VENDLORE_BIND(slist_free_all) && VENDLORE_BIND(url) && VENDLORE_BIND(url_set) &&
        VENDLORE_BIND(url_cleanup);
#undef VENDLORE_BIND
    if (!complete) {
        CloseLibrary(handle);
        return Error{std::string("cannot use the HTTP library ") + library + ": it lacks " +
                     missing};
    }
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return Error{std::string("cannot initialise the HTTP library ") + library};
    }
    return api;
}

const Result<CurlApi>& SharedCurl() {
    // A local static is initialised once even when threads arrive together; a failed load is kept
    // as well and not tried again.
    static const Result<CurlApi> loaded = LoadCurlLibrary(kCurlLibrary);
    return loaded;
}

}  // namespace vendlore
