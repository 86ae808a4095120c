// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/HistorySnapshot.h"

#include <algorithm>
#include <span>

namespace vendlore {

// Fills a SalesSnapshot from one filter by running SalesHistory queries in turn, and reads the top
// lists apart from it. The summary, day buckets and row ids share that filter, and the leading ids
// then pick the rows loaded in full. A failed query ends the read with its error, except the last
// check for stored receipts.
Result<SalesSnapshot> ReadSnapshot(SalesHistory& history, const SalesFilter& filter,
                                   SalesColumn column, bool ascending, size_t firstRows,
                                   const std::optional<std::string>& folder) {
    SalesSnapshot snapshot;
    snapshot.filter = filter;
    snapshot.folder = folder;
    if (folder) {
        Result<FolderOverview> folders = history.Folders(*folder);
        if (!folders) {
            return folders.error();
        }
        snapshot.folders = *folders;
    }
    Result<SalesSummary> summary = history.Summary(filter);
    if (!summary) {
        return summary.error();
    }
    snapshot.summary = *summary;
    // A kind the filter leaves out costs no query: with orders at Sold, the Bought call returns an
    // empty list at once.
    const auto daysOf = [&](OrderKind kind) -> Result<std::vector<GoldBucket>> {
        if (filter.orders != OrderKind::Both && filter.orders != kind) {
            return std::vector<GoldBucket>{};
        }
        SalesFilter only = filter;
        only.orders = kind;
        return history.GoldPerBucket(only, BucketSize::Day);
    };
    Result<std::vector<GoldBucket>> sold = daysOf(OrderKind::Sold);
    Result<std::vector<GoldBucket>> bought = daysOf(OrderKind::Bought);
    Result<std::vector<int64_t>> ids = history.RowIds(filter, column, ascending);
    if (!sold || !bought || !ids) {
        return !sold ? sold.error() : !bought ? bought.error() : ids.error();
    }
    snapshot.soldDays = std::move(*sold);
    snapshot.boughtDays = std::move(*bought);
    snapshot.ids = std::move(*ids);
    // The first rows come along, so the table is filled as soon as it is shown.
    const size_t first = std::min(snapshot.ids.size(), firstRows);
    // The span points into snapshot.ids, so the ids must be moved there first; 3 ids with
    // firstRows at 50 ask for 3 rows.
    Result<std::vector<SalesRow>> rows =
        history.RowsById(std::span<const int64_t>(snapshot.ids.data(), first));
    if (!rows) {
        return rows.error();
    }
    snapshot.firstRows = std::move(*rows);
    snapshot.anyStored = snapshot.summary.receipts > 0;
    // A selection with receipts already proves the archive holds some, so the second summary runs
    // only for an empty one. If it fails, anyStored stays false and the snapshot is still
    // returned.
    if (!snapshot.anyStored) {
        Result<SalesSummary> all = history.Summary({});
        snapshot.anyStored = all && all->receipts > 0;
    }
    return snapshot;
}

Result<SalesTops> ReadTops(SalesHistory& history, const SalesFilter& filter, int count) {
    Result<std::vector<ItemTotal>> items = history.TopItems(filter, count);
    if (!items) {
        return items.error();
    }
    Result<std::vector<BuyerTotal>> buyers = history.TopBuyers(filter, count);
    if (!buyers) {
        return buyers.error();
    }
    return SalesTops{std::move(*items), std::move(*buyers)};
}

}  // namespace vendlore
