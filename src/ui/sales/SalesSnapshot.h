// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <vector>

#include "core/history/HistorySnapshot.h"
#include "ui/sales/SalesChart.h"

namespace vendlore {

// What the chart draws: the sold and bought gold of each local day, in date order, and the
// days it spans. `first`/`last` are the chosen period's; where unbounded, the receipts' own.
struct ChartDays {
    std::vector<ChartBucket> buckets;
    SalesChart::Step step = SalesChart::Step::Day;
    QDate first;
    QDate last;
};

ChartDays ChartDaysOf(const SalesSnapshot& snapshot, QDate first, QDate last, QDate today);

}  // namespace vendlore
