// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/history/SalesHistory.h"

namespace vendlore {

// Everything a selection shows at once, read in one trip to the archive's worker.
struct SalesSnapshot {
    SalesFilter filter;
    SalesSummary summary;
    std::vector<GoldBucket> soldDays;    // empty when buys alone are chosen
    std::vector<GoldBucket> boughtDays;  // empty when sales alone are chosen
    std::vector<int64_t> ids;            // in the table's order
    std::vector<SalesRow> firstRows;     // the first `firstRows` of the table
    bool anyStored = false;              // the archive holds receipts, chosen or not
    // The stored mail folder: the one shown unless every folder is chosen.
    std::optional<std::string> folder;
    FolderOverview folders;  // as `folder` sees them; nothing without one
};

// `folder` is the stored mail folder, whatever `filter` chooses.
Result<SalesSnapshot> ReadSnapshot(SalesHistory& history, const SalesFilter& filter,
                                   SalesColumn column, bool ascending, size_t firstRows,
                                   const std::optional<std::string>& folder = std::nullopt);

// The best items and buyers of a selection, asked for after the rest is shown.
struct SalesTops {
    std::vector<ItemTotal> items;
    std::vector<BuyerTotal> buyers;
};

Result<SalesTops> ReadTops(SalesHistory& history, const SalesFilter& filter, int count);

}  // namespace vendlore
