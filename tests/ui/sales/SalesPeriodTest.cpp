// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QDateTime>

#include "gui_support/QtPrinters.h"
#include "ui/sales/SalesPeriod.h"

namespace vendlore {
namespace {

// Checks how a chosen period becomes days, how days become second bounds, and when a span is shown
// by weeks. The table hands `DaysOf` a fixed today, so no result depends on the clock; an invalid
// `QDate` stands for a side without a limit.
TEST(SalesPeriod, DaysOfEachChoiceIncludeToday) {
    const QDate today(2024, 3, 1);  // after a leap day
    struct Row {
        const char* name;
        Period period;
        QDate from, to;
        QDate first, last;
    };
    // Counting includes today: 7 days up to 1 March start on 24 February, six days back across the
    // 29th. Range dates given in reverse come out swapped.
    const Row rows[] = {
        {"7 days", Period::Last7Days, {}, {}, QDate(2024, 2, 24), today},
        {"30 days", Period::Last30Days, {}, {}, QDate(2024, 2, 1), today},
        {"90 days", Period::Last90Days, {}, {}, QDate(2023, 12, 3), today},
        {"this year", Period::ThisYear, {}, {}, QDate(2024, 1, 1), today},
        {"everything", Period::Everything, {}, {}, QDate(), QDate()},
        {"range", Period::Range, QDate(2023, 5, 1), QDate(2023, 5, 31), QDate(2023, 5, 1),
         QDate(2023, 5, 31)},
        {"range backwards", Period::Range, QDate(2023, 5, 31), QDate(2023, 5, 1), QDate(2023, 5, 1),
         QDate(2023, 5, 31)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PeriodDays days = DaysOf(row.period, today, row.from, row.to);
        EXPECT_EQ(days.first, row.first);
        EXPECT_EQ(days.last, row.last);
    }
}

TEST(SalesPeriod, BoundsAreLocalMidnightsWithTheLastDayWhole) {
    const QDate day(2024, 5, 6);
    EXPECT_EQ(StartOf(day), QDateTime(day, QTime(0, 0)).toSecsSinceEpoch());
    // The end bound is the midnight that starts the next day. Going through `addDays` keeps it
    // right on days that are not 24 hours long.
    EXPECT_EQ(EndOf(day), QDateTime(day.addDays(1), QTime(0, 0)).toSecsSinceEpoch());
    EXPECT_FALSE(StartOf(QDate()).has_value());
    EXPECT_FALSE(EndOf(QDate()).has_value());
}

TEST(SalesPeriod, WeeksPastAboutThreeMonths) {
    const QDate first(2024, 1, 1);
    EXPECT_FALSE(ShowsWeeks(first, first.addDays(89)));  // the last 90 days
    EXPECT_FALSE(ShowsWeeks(first, first.addDays(91)));
    // `addDays(92)` spans 93 days counting both ends, the first length here to switch to weeks.
    EXPECT_TRUE(ShowsWeeks(first, first.addDays(92)));
    EXPECT_FALSE(ShowsWeeks(QDate(), first));
}

}  // namespace
}  // namespace vendlore
