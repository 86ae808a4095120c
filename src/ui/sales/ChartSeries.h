// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <vector>

#include "core/history/Gold.h"

namespace vendlore {

enum class ChartStep { Day, Week };

// Gold of one day or one week (the day it starts).
struct ChartBucket {
    QDate start;
    Gold sold = 0;
    Gold bought = 0;
};

Gold GoldOf(const ChartBucket& bucket, bool sold);

// What the chart shows: one bucket per step from `first`, and which of the two lines are on.
struct ChartSeries {
    std::vector<ChartBucket> steps;
    ChartStep step = ChartStep::Day;
    QDate first;
    bool showSold = false;
    bool showBought = false;
    double highest = 0;  // the highest point shown

    bool shows(bool sold) const { return sold ? showSold : showBought; }
    int strideDays() const { return step == ChartStep::Week ? 7 : 1; }
    // A value per step, empty for a line not shown.
    std::vector<Gold> line(bool sold) const;
};

// `buckets` are in date order; each folds into the step of [first, last] it falls in, and steps
// without a bucket read as zero.
ChartSeries FoldBuckets(const std::vector<ChartBucket>& buckets, ChartStep step, QDate first,
                        QDate last, bool showSold, bool showBought);

}  // namespace vendlore
