// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/net/RetryAfter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace vendlore {
namespace {

using std::chrono::seconds;

// Feeds header values to RetryAfterDelay with a fixed current time, so that dates turn into exact
// delays without a real clock.
TEST(RetryAfterTest, ReadsDelaySecondsAndTheThreeFormsOfHttpDate) {
    // Sun, 06 Nov 1994 08:49:37 GMT, the date RFC 9110 uses in its examples.
    const std::chrono::system_clock::time_point now{seconds(784111777)};
    const struct {
        const char* value;
        // Nothing means the value is unusable, which differs from zero, a valid value that asks
        // for no wait. Delays too large for an integer are capped at 100 years of 365 days. For a
        // date the delay is the date less now: 1 December 00:00:00 is 24 days, 15 hours, 10
        // minutes and 23 seconds ahead, or 2128223 seconds.
        std::optional<seconds> delay;
    } rows[] = {
        {"120", seconds(120)},
        {"0", seconds(0)},
        {"000090", seconds(90)},
        {"99999999999999999999999", seconds(int64_t{100} * 365 * 24 * 3600)},
        {"Sun, 06 Nov 1994 08:51:37 GMT", seconds(120)},
        {"Mon, 07 Nov 1994 08:49:37 GMT", seconds(86400)},
        {"Thu, 01 Dec 1994 00:00:00 GMT", seconds(2128223)},
        {"Sunday, 06-Nov-94 08:50:37 GMT", seconds(60)},
        {"Sun Nov  6 08:49:47 1994", seconds(10)},
        {"sun, 06 nov 1994 08:49:38 gmt", seconds(1)},
        {"Sat, 05 Nov 1994 08:49:37 GMT", seconds(0)},  // past: no wait
        {"Sun, 06 Nov 1994 08:49:37 GMT", seconds(0)},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"120s", std::nullopt},
        {"soon", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49 GMT", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(RetryAfterDelay(row.value, now), row.delay);
    }
}

}  // namespace
}  // namespace vendlore
