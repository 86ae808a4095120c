// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>

#include "core/net/CurlLibrary.h"

namespace vendlore {
namespace {

// Checks both ways loading the HTTP library can fail, a missing file and a library without the
// needed functions, and then that the shared instance works. The second case needs a library that
// loads but is not curl.
TEST(CurlLibrary, ALibraryThatCannotServeIsAClearError) {
    const struct {
        const char* library;
        std::string errorStart;
    } cases[] = {
#ifdef _WIN32
        {"vendlore-absent.dll", "cannot load the HTTP library vendlore-absent.dll: "},
        {"kernel32.dll", "cannot use the HTTP library kernel32.dll: it lacks curl_global_init"},
#else
        {"libvendlore-absent.so.1",
         "cannot load the HTTP library libvendlore-absent.so.1: libvendlore-absent.so.1: "},
        {"libz.so.1", "cannot use the HTTP library libz.so.1: it lacks curl_global_init"},
#endif
    };
    for (const auto& c : cases) {
        const Result<CurlApi> loaded = LoadCurlLibrary(c.library);
        ASSERT_FALSE(loaded.ok()) << c.library;
        EXPECT_TRUE(loaded.error().text.starts_with(c.errorStart)) << loaded.error().text;
    }
}

TEST(CurlLibrary, TheSharedLibraryServesEveryCall) {
    const Result<CurlApi>& loaded = SharedCurl();
    ASSERT_TRUE(loaded.ok()) << loaded.error().text;
    // The same address on a second call means that the library is loaded once and its result kept.
    EXPECT_EQ(&SharedCurl(), &loaded);
    // Calls through a loaded pointer, which shows that the table is filled with working functions.
    EXPECT_STREQ(loaded->easy_strerror(CURLE_OPERATION_TIMEDOUT), "Timeout was reached");
}

}  // namespace
}  // namespace vendlore
