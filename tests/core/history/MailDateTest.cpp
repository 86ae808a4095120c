#include "core/history/MailDate.h"

#include <gtest/gtest.h>

#include "core/history/HistoryPath.h"
#include "history/LocalZone.h"

namespace vendlore {
namespace {

// 2024-01-02 20:17:57 UTC, the instant most rows name.
constexpr int64_t kEvening = 1704226677;
constexpr int64_t kMidnight = 1704153600;  // 2024-01-02 00:00:00 UTC

TEST(MailDate, ReadsTheCommonShapesAsLocalTime) {
    const test::LocalZone utc("UTC0");
    const struct {
        const char* text;
        std::optional<int64_t> expected;
    } rows[] = {
        // what the game writes
        {"2024-01-02 20:17:57", kEvening},
        {"2024-01-02T20:17:57", kEvening},
        {"2024-01-02 20:17", kEvening - 57},
        {"2024-01-02", kMidnight},
        {"2024-1-2 20:17:57", kEvening},
        {"  2024-01-02 20:17:57 \r", kEvening},
        // month first, with or without a 12-hour clock
        {"1/2/2024 8:17:57 PM", kEvening},
        {"01/02/2024 20:17:57", kEvening},
        {"1/2/2024 8:17:57 pm", kEvening},
        {"1/2/2024 8:17:57PM", kEvening},
        {"1/2/2024 8:17:57 p.m.", kEvening},
        {"1/2/2024 12:00:00 AM", kMidnight},
        {"1/2/2024 12:00:00 PM", kMidnight + 12 * 3600},
        {"1/2/2024", kMidnight},
        {"13/01/2024 10:00:00", 1705140000},  // day first when it cannot be a month
        {"02.01.2024 20:17:57", kEvening},    // day first with points
        // month names
        {"Jan 2, 2024", kMidnight},
        {"January 2, 2024", kMidnight},
        {"jan 2 2024", kMidnight},
        {"Jan 2, 2024 8:17:57 PM", kEvening},
        {"Jan 2, 2024, 20:17:57", kEvening},
        {"2 Jan 2024", kMidnight},
        {"Sept 2, 2024", 1725235200},
        {"Feb 29, 2024", 1709164800},
        // not a date, or not one that exists
        {"", std::nullopt},
        {"today", std::nullopt},
        {"20:17:57", std::nullopt},
        {"2024", std::nullopt},
        {"2024-13-02", std::nullopt},
        {"2023-02-29", std::nullopt},
        {"2024-01-32", std::nullopt},
        {"2024-01-02 24:00:00", std::nullopt},
        {"2024-01-02 20:60:00", std::nullopt},
        {"1/2/2024 13:00:00 PM", std::nullopt},
        {"1/2/2024 0:00:00 AM", std::nullopt},
        {"13/13/2024", std::nullopt},
        {"2024-01-02 20:17:57 and more", std::nullopt},
        {"2024-01-02,", std::nullopt},
        {"Jam 2, 2024", std::nullopt},
        {"3 Jan", std::nullopt},
        {"12024-01-02", std::nullopt},
        {"1969-12-31 23:00:00", std::nullopt},
        {"2101-01-01", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ReadMailDate(row.text), row.expected);
    }
}

TEST(MailDate, FollowsTheLocalZoneAndItsSummerTime) {
    const test::LocalZone berlin(test::kBerlin);
    EXPECT_EQ(ReadMailDate("2024-01-02 20:17:57"), kEvening - 3600);
    EXPECT_EQ(ReadMailDate("2024-07-01 12:00:00"), int64_t{1719828000});  // 10:00 UTC
}

TEST(HistoryPath, FollowsTheDataHomeRules) {
    const struct {
        const char* home;
        const char* xdgDataHome;
        const char* expected;
    } rows[] = {
        {"/home/ann", "", "/home/ann/.local/share/vendlore/app.id/history.sqlite3"},
        {"/home/ann/", "/data/", "/data/vendlore/app.id/history.sqlite3"},
        {"/home/ann", "relative/data", "/home/ann/.local/share/vendlore/app.id/history.sqlite3"},
        {"", "", ".local/share/vendlore/app.id/history.sqlite3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.home) + " | " + row.xdgDataHome);
        EXPECT_EQ(HistoryPathFor(row.home, row.xdgDataHome, "app.id"), row.expected);
    }
}

}  // namespace
}  // namespace vendlore
