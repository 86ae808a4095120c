// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gui_support/QtPrinters.h"
#include "ui/sales/ChartTicks.h"

namespace vendlore {
namespace {

// Seven pixels a character, fourteen between labels: what the widths below are worked out with.
int Width(const QString& label) {
    // A fixed width per character keeps the expected marks independent of installed fonts: "Dec
    // 10" takes 42 pixels, or 56 with the gap.
    return 7 * static_cast<int>(label.size());
}
constexpr int kGap = 14;

std::vector<QString> Labels(const TimeTicks& ticks) {
    std::vector<QString> labels;
    for (const TimeTick& tick : ticks.ticks) {
        labels.push_back(tick.label);
    }
    return labels;
}

TEST(ChartTicks, TimeMarksFitTheWidthAndNameYearsAtTheirTurn) {
    // Nine days on 900 pixels leave 100 a day, enough for the 56 that "Dec 10" needs. On 200
    // pixels a day has about 22, so two days (44) are too few and three (67) will do.
    const struct {
        const char* name;
        QDate first, last;
        int pixels;
        // The fewest days between marks. In the 25-week row a week is 36 pixels and two weeks are
        // 72, so every other Monday is the first to clear 56.
        int leastDays;
        TickUnit unit;
        // A range within one year names no year on its days. One that crosses new year names it on
        // the first mark and again on the first mark of the next year.
        std::vector<QString> labels;
    } rows[] = {
        {"9 days, wide: every day once",
         QDate(2025, 12, 6),
         QDate(2025, 12, 14),
         900,
         1,
         TickUnit::Day,
         {"Dec 6", "Dec 7", "Dec 8", "Dec 9", "Dec 10", "Dec 11", "Dec 12", "Dec 13", "Dec 14"}},
        {"9 days, narrow: every third day",
         QDate(2025, 12, 6),
         QDate(2025, 12, 14),
         200,
         1,
         TickUnit::Day,
         {"Dec 6", "Dec 9", "Dec 12"}},
        {"40 days: Mondays",
         QDate(2025, 11, 20),
         QDate(2025, 12, 29),
         600,
         1,
         TickUnit::Day,
         {"Nov 24", "Dec 1", "Dec 8", "Dec 15", "Dec 22", "Dec 29"}},
        {"a single day",
         QDate(2025, 12, 10),
         QDate(2025, 12, 10),
         300,
         1,
         TickUnit::Day,
         {"Dec 10"}},
        {"a week across new year",
         QDate(2025, 12, 28),
         QDate(2026, 1, 3),
         900,
         1,
         TickUnit::Day,
         {"Dec 28 2025", "Dec 29", "Dec 30", "Dec 31", "Jan 1 2026", "Jan 2", "Jan 3"}},
        {"25 weeks: every other Monday",
         QDate(2025, 1, 6),
         QDate(2025, 6, 29),
         900,
         7,
         TickUnit::Day,
         {"Jan 6", "Jan 20", "Feb 3", "Feb 17", "Mar 3", "Mar 17", "Mar 31", "Apr 14", "Apr 28",
          "May 12", "May 26", "Jun 9", "Jun 23"}},
        {"400 days across a year: every other month",
         QDate(2025, 1, 1),
         QDate(2026, 2, 4),
         700,
         7,
         TickUnit::Month,
         {"Jan 2025", "Mar", "May", "Jul", "Sep", "Nov", "Jan 2026"}},
        {"400 days, wide: every month",
         QDate(2025, 1, 1),
         QDate(2026, 2, 4),
         1400,
         7,
         TickUnit::Month,
         {"Jan 2025", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
          "Jan 2026", "Feb"}},
        {"eleven years: the years",
         QDate(2015, 1, 1),
         QDate(2025, 12, 31),
         500,
         7,
         TickUnit::Month,
         {"2015", "2016", "2017", "2018", "2019", "2020", "2021", "2022", "2023", "2024", "2025"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TimeTicks ticks =
            TimeTicksFor(row.first, row.last, row.pixels, Width, kGap, row.leastDays);
        // Marks a year apart still have the unit Month. In the eleven-year row a year is about 45
        // pixels, just over the 42 that "2015" and its gap take.
        EXPECT_EQ(ticks.unit, row.unit);
        EXPECT_EQ(Labels(ticks), row.labels);
    }
}

// Whatever the range and width: marks in order inside the range, on its days or its month
// starts, spaced evenly, far enough apart to be read, and no two reading the same, a label
// without a year being of the year named last.
TEST(ChartTicks, NoLabelRepeatsOrCrowdsAnother) {
    // The later two starts put a leap day and a new year within the first days of the range.
    const QDate starts[] = {QDate(2025, 12, 6), QDate(2024, 2, 27), QDate(2023, 12, 31)};
    for (const QDate first : starts) {
        for (const int days : {1, 2, 9, 31, 40, 92, 93, 200, 400, 800, 4000}) {
            for (const int pixels : {120, 300, 700, 1500}) {
                // Both ends count, so a range of one day has the same first and last day.
                const QDate last = first.addDays(days - 1);
                SCOPED_TRACE(first.toString(Qt::ISODate).toStdString() + " " +
                             std::to_string(days) + " days, " + std::to_string(pixels) + " px");
                const TimeTicks ticks = TimeTicksFor(first, last, pixels, Width, kGap);
                // The checks below run once for each mark and would pass unnoticed on an empty
                // list.
                ASSERT_FALSE(ticks.ticks.empty());
                std::set<QString> seen;
                std::set<qint64> strides;
                QString year;
                // Worked out as a double, because 120 pixels over 4000 days would be 0 in whole
                // numbers.
                const double perDay = static_cast<double>(pixels) / days;
                for (size_t k = 0; k < ticks.ticks.size(); ++k) {
                    const TimeTick& tick = ticks.ticks[k];
                    const QString named = QString::number(tick.day.year());
                    // The year carries over from mark to mark, as a reader would take it. If "Mar"
                    // came up in two years and the second was never named, both would be stored
                    // under the same year and the insert would fail.
                    if (tick.label.contains(named)) {
                        year = named;
                    }
                    EXPECT_TRUE(seen.insert(tick.label + QLatin1Char('/') + year).second)
                        << tick.label.toStdString();
                    EXPECT_GE(tick.day, first);
                    EXPECT_LE(tick.day, last);
                    if (ticks.unit == TickUnit::Month) {
                        EXPECT_EQ(tick.day.day(), 1);
                    }
                    if (k > 0) {
                        const QDate before = ticks.ticks[k - 1].day;
                        // Months are counted as months, since their lengths in days differ:
                        // November 2025 to January 2026 is 12 + 1 - 11 = 2.
                        strides.insert(ticks.unit == TickUnit::Day
                                           ? before.daysTo(tick.day)
                                           : (tick.day.year() - before.year()) * 12 +
                                                 tick.day.month() - before.month());
                        // The room is measured from one mark to the next and must hold the earlier
                        // mark's label and the gap. The last label has no next mark, so its width
                        // is not checked.
                        EXPECT_GE(before.daysTo(tick.day) * perDay,
                                  Width(ticks.ticks[k - 1].label) + kGap);
                    }
                }
                // A single mark leaves the set empty, hence at most one stride and not exactly
                // one.
                EXPECT_LE(strides.size(), 1u) << "marks not evenly spaced";
            }
        }
    }
}

TEST(ChartTicks, GoldStepsAreRoundAndReachTheHighestPoint) {
    const struct {
        double highest;
        int maxSteps;
        // Step, then number of steps. For 1200 in at most 4 steps each must cover 300, which
        // rounds up to 500, and three of those reach 1500. A highest of 3 gets the same 0 to 10 as
        // an empty chart.
        GoldScale scale;
    } rows[] = {
        {0, 5, {2, 5}},  // nothing yet: 0 to 10
        {3, 5, {2, 5}},
        {12, 5, {5, 3}},  // whole gold: no step of 2.5
        {25, 1, {25, 1}},
        {100, 5, {20, 5}},
        {1200, 4, {500, 3}},
        {1550, 5, {500, 4}},
        {1e6, 6, {200000, 5}},
        {110680464442257309684.0, 5, {2.5e19, 5}},  // 12 times the 64-bit limit
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.highest);
        const GoldScale scale = GoldScaleFor(row.highest, row.maxSteps);
        EXPECT_EQ(scale.step, row.scale.step);
        EXPECT_EQ(scale.count, row.scale.count);
        // Equality is allowed: a highest of 25 with one step lies exactly on the top line.
        EXPECT_GE(scale.top(), row.highest);
    }
    // This is beyond what a 64-bit integer holds, so the digits cannot come from a conversion to
    // one.
    EXPECT_EQ(GoldLabel(2.5e19), "25,000,000,000,000,000,000");
    EXPECT_EQ(GoldLabel(1500), "1,500");
    EXPECT_EQ(GoldLabel(0), "0");
}

// Whole numbers while they fit; past that counted in millions, billions … as far as needed.
TEST(ChartTicks, GoldLabelsCountInLargerUnitsOnlyWhereNumbersDoNotFit) {
    const struct {
        const char* name;
        GoldScale scale;
        // Pixels for the widest label, the top one with " gold" included. "5,000,000 gold" takes
        // 98, so it fits 200 but not 70, and then all labels but 0 change to millions together.
        // The words are no narrower there, yet they stand as the last resort.
        int room;
        std::vector<QString> labels;
    } rows[] = {
        {"small", {500, 4}, 100, {"0", "500", "1,000", "1,500", "2,000 gold"}},
        {"millions with room", {2.5e6, 2}, 200, {"0", "2,500,000", "5,000,000 gold"}},
        {"millions, narrow", {2.5e6, 2}, 70, {"0", "2.5 million", "5 million gold"}},
        {"at the 64-bit limit, wide",
         {2.5e19, 2},
         300,
         {"0", "25,000,000,000,000,000,000", "50,000,000,000,000,000,000 gold"}},
        {"at the 64-bit limit, narrow",
         {2.5e19, 2},
         140,
         {"0", "25 quintillion", "50 quintillion gold"}},
        {"too narrow for anything: the largest count",
         {2.5e19, 2},
         10,
         {"0", "25 quintillion", "50 quintillion gold"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // There is one label more than there are steps, as 0 is labelled too.
        EXPECT_EQ(GoldLabels(row.scale, row.room, Width), row.labels);
    }
}

}  // namespace
}  // namespace vendlore
