#pragma once

#include <QDate>
#include <cstdint>
#include <vector>

#include "core/Error.h"
#include "core/history/SalesHistory.h"
#include "ui/sales/SalesChart.h"

namespace vendlore {

// Everything a selection shows at once, read in one trip to the archive's worker.
struct SalesSnapshot {
    SalesFilter filter;
    SalesSummary summary;
    std::vector<GoldBucket> soldDays;    // empty when buys alone are chosen
    std::vector<GoldBucket> boughtDays;  // empty when sales alone are chosen
    std::vector<int64_t> ids;            // in the table's order
    std::vector<SalesRow> firstRows;     // of the table's first block
    bool anyStored = false;              // the archive holds receipts, chosen or not
};

Result<SalesSnapshot> ReadSnapshot(SalesHistory& history, const SalesFilter& filter,
                                   SalesColumn column, bool ascending);

// The best items and buyers of a selection, asked for after the rest is shown.
struct SalesTops {
    std::vector<ItemTotal> items;
    std::vector<BuyerTotal> buyers;
};

Result<SalesTops> ReadTops(SalesHistory& history, const SalesFilter& filter, int count);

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
