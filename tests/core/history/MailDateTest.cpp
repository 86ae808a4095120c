// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/MailDate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// The days kept by LocalDays give exactly what std::mktime gives: every third day from 1970 to
// 2100 at a time that moves through the day, and each day on which the clock moves at every
// quarter hour (and a leap second), in zones with summer time at 2:00, at midnight, by half an
// hour, south of the equator, and in zones read from the system's zone files.
TEST(MailDate, KeptDaysGiveWhatTheZoneRulesGive) {
    std::vector<std::string> zones = {
        "UTC0",
        test::kBerlin,
        "EST5EDT,M3.2.0,M11.1.0",
        "<-03>3<-02>,M10.3.0/0,M2.3.0/0",        // the clock moves at midnight
        "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",  // by half an hour
    };
    for (const char* name : {"Europe/London", "America/Sao_Paulo", "Australia/Lord_Howe"}) {
        if (std::filesystem::exists(std::string("/usr/share/zoneinfo/") + name)) {
            zones.push_back(name);
        }
    }
    const auto text = [](const std::tm& day, int minutes, int second) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", day.tm_year + 1900,
                      day.tm_mon + 1, day.tm_mday, minutes / 60, minutes % 60, second);
        return std::string(buffer);
    };
    for (const std::string& zone : zones) {
        SCOPED_TRACE(zone);
        const test::LocalZone local(zone.c_str());
        LocalDays days;
        int64_t compared = 0;
        int64_t moving = 0;
        for (int64_t n = 0; n < 131 * 366; ++n) {
            // Days counted in UTC, so that each is met once whatever the zone.
            const std::time_t noon = static_cast<std::time_t>(n * 86400 + 43200);
            std::tm day{};
            ::gmtime_r(&noon, &day);
            if (day.tm_year + 1900 > 2100) {
                break;
            }
            std::vector<std::pair<int, int>> times;
            if (n % 3 == 0) {
                times.emplace_back(static_cast<int>((n * 37) % 1440), static_cast<int>(n % 61));
            }
            if (!days.Midnight(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday)) {
                ++moving;
                for (int minutes = 0; minutes < 1440; minutes += 15) {
                    times.emplace_back(minutes, 0);
                }
                times.emplace_back(1439, 60);
            }
            for (const auto& [minutes, second] : times) {
                const std::string date = text(day, minutes, second);
                const std::optional<int64_t> kept = ReadMailDate(date, days);
                const std::optional<int64_t> plain = ReadMailDate(date);
                if (kept != plain) {
                    ADD_FAILURE() << date << ": " << (kept ? *kept : -1) << " instead of "
                                  << (plain ? *plain : -1);
                    return;
                }
                ++compared;
            }
        }
        EXPECT_GT(compared, 15000);
        if (zone != "UTC0") {
            EXPECT_GT(moving, 60) << "the zone's changes of the clock were met";
        }
    }
}

// Threads that share the days they work out each get what the zone gives, whichever of them
// met a day first, and also for a day met again after others (the one met last is kept apart).
TEST(MailDate, DaysSharedByThreadsGiveWhatTheZoneRulesGive) {
    const test::LocalZone local(test::kBerlin);
    SharedDays shared;
    std::vector<std::string> mismatches[2];
    const auto readAll = [&](int lane) {
        LocalDays days(&shared);
        for (int k = 0; k < 2000; ++k) {
            // Both threads walk the same days, one of them backwards, each day twice apart.
            const int n = lane == 0 ? k : 1999 - k;
            for (const int day : {n, n / 2}) {
                const std::time_t noon = static_cast<std::time_t>(1e9 + day * 86400.0);
                std::tm at{};
                ::gmtime_r(&noon, &at);
                char text[96];
                std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", at.tm_year + 1900,
                              at.tm_mon + 1, at.tm_mday, (k * 7) % 24, (k * 13) % 60, k % 60);
                if (ReadMailDate(text, days) != ReadMailDate(text)) {
                    mismatches[lane].push_back(text);
                }
            }
        }
    };
    std::thread other(readAll, 1);
    readAll(0);
    other.join();
    for (const auto& lane : mismatches) {
        EXPECT_TRUE(lane.empty()) << lane.size() << " dates read otherwise, first " << lane[0];
    }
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
