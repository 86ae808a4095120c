// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

namespace vendlore {

// The width a label takes on screen, in pixels.
using LabelWidth = std::function<int(const QString&)>;

// The gold axis: 0, step, 2 step … count steps, the top at or above the highest point. The
// step is 1, 2, 2.5 or 5 times a power of ten, in whole gold.
struct GoldScale {
    double step = 1;
    int count = 1;

    double top() const { return step * count; }
    bool operator==(const GoldScale&) const = default;
};

// The least round step that reaches `highest` in at most `maxSteps` steps (at least one).
GoldScale GoldScaleFor(double highest, int maxSteps);

// "12,500": a value of the gold axis in the reader's grouping.
QString GoldLabel(double value);

// The labels of the gold axis from 0 up, the top one naming the unit ("2,000 gold"): whole
// numbers, or, where those would be wider than `room` pixels, counted in the least of
// millions, billions … that fits ("25 quintillion gold").
std::vector<QString> GoldLabels(const GoldScale& scale, int room, const LabelWidth& width);

// A mark on the time axis at the local midnight that starts `day`. A day's label names the day
// that follows the mark; a month's names the month that begins there.
struct TimeTick {
    QDate day;
    QString label;

    bool operator==(const TimeTick&) const = default;
};

enum class TickUnit { Day, Month };

struct TimeTicks {
    TickUnit unit = TickUnit::Day;
    std::vector<TimeTick> ticks;
};

// Marks for the days from `first` to `last`, both included, drawn `pixels` wide: every 1, 2 or
// 3 days from `first`, or every 7 or 14 days from its first Monday, the densest whose labels
// stand `gap` pixels apart; past that, month starts every 1, 2, 3, 6 or 12 months (or whole
// years of them), from January. A stride shorter than `leastDays` is never taken (7 where each
// point is a week). Days read "Dec 10", months "Mar"; when the days span a turn of the year,
// the first label and the first of each year add it ("Dec 30 2025", "Jan 2026"), and months
// a year apart read as years alone ("2026").
TimeTicks TimeTicksFor(QDate first, QDate last, int pixels, const LabelWidth& width, int gap,
                       int leastDays = 1);

}  // namespace vendlore
