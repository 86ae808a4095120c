// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/text/FindBytes.h"

namespace vendlore {
namespace {

// Checks that FindBytes gives the offset of the first match, or npos when there is none or the
// pattern is longer than the text.
TEST(FindBytes, FindsTheFirstOccurrenceOfAnyBytes) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes, where a plain literal would end at the first. In "aaab"
    // the try at 0 fails on its third byte, yet the match at 1 overlaps it.
    const struct {
        std::string_view text;
        std::string_view pattern;
        size_t at;
    } rows[] = {
        {" Details:\n", " Details:\n", 0}, {"x Details: Details:\n Details:\n", " Details:\n", 10},
        {"a\0b\0c"sv, "\0c"sv, 3},         {"abc", "abcd", std::string_view::npos},
        {"", "a", std::string_view::npos}, {"aaab", "aab", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern));
        EXPECT_EQ(FindBytes(row.text, row.pattern), row.at);
    }
}

}  // namespace
}  // namespace vendlore
