// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <ctime>

#include "core/system/LocalTime.h"
#include "history/LocalZone.h"

namespace vendlore {
namespace {

// 2026-01-15 12:00:00 UTC and 2026-07-15 12:00:00 UTC.
constexpr std::time_t kWinterNoon = 1768478400;
constexpr std::time_t kSummerNoon = 1784116800;

// The rules are POSIX time zone strings, whose sign runs opposite to the offset: "EST5EDT" is five
// hours behind UTC, so noon UTC is 7 o'clock there in winter, with offset -18000 seconds.
TEST(LocalTime, GivesTheZonesFieldsAndOffsetOnEitherSideOfSummerTime) {
    const struct {
        const char* rule;
        std::time_t when;
        int hour;
        long offset;
    } rows[] = {
        {"UTC0", kWinterNoon, 12, 0},
        {test::kBerlin, kWinterNoon, 13, 3600},
        {test::kBerlin, kSummerNoon, 14, 7200},
        {"EST5EDT,M3.2.0,M11.1.0", kWinterNoon, 7, -18000},
        {"EST5EDT,M3.2.0,M11.1.0", kSummerNoon, 8, -14400},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.rule) + " at " + std::to_string(row.when));
        // Must exist before LocalTime is called and stay alive through both checks, as it sets the
        // zone they read.
        const test::LocalZone zone(row.rule);
        const std::tm local = LocalTime(row.when);
        // tm_year counts from 1900, so 126 is 2026.
        EXPECT_EQ(local.tm_year, 126);
        EXPECT_EQ(local.tm_mday, 15);
        EXPECT_EQ(local.tm_hour, row.hour);
        EXPECT_EQ(UtcOffsetAt(row.when), row.offset);
    }
}

}  // namespace
}  // namespace vendlore
