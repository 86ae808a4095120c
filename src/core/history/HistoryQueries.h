// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/history/HistoryTypes.h"
#include "core/history/ReceiptFacts.h"

namespace vendlore {

class HistoryStore;

// The figures and rows of a selection. The first query reads every receipt's numbers into
// memory (56 bytes a receipt) and later queries are passes over them, until the file changes;
// the texts come from the file.
class HistoryQueries {
public:
    explicit HistoryQueries(HistoryStore& store) : store_(store) {}

    // Reads the numbers again at the next query.
    void Invalidate() { facts_.Invalidate(); }

    Result<SalesSummary> Summary(const SalesFilter& filter);
    // Every bucket from the first to the last receipt of the selection, empty ones included
    // with 0 gold; nothing when no receipt matches.
    Result<std::vector<GoldBucket>> GoldPerBucket(const SalesFilter& filter, BucketSize size);
    // Most gold first, at most `n`.
    Result<std::vector<ItemTotal>> TopItems(const SalesFilter& filter, int n);
    // Most gold first, at most `n`; receipts without a buyer are left out.
    Result<std::vector<BuyerTotal>> TopBuyers(const SalesFilter& filter, int n);

    // The ids of every matching receipt in table order (ties by id), for a table that loads
    // its rows lazily with RowsById. Texts sort without regard to ASCII case.
    Result<std::vector<int64_t>> RowIds(const SalesFilter& filter, SalesColumn column,
                                        bool ascending);
    // The rows of `ids`, in the same order; ids no longer stored are left out.
    Result<std::vector<SalesRow>> RowsById(std::span<const int64_t> ids);

    // The mail folders as the one at `folder` (a MailFolderPath) sees them.
    Result<FolderOverview> Folders(const std::string& folder);

private:
    Result<std::vector<const Fact*>> Select(const SalesFilter& filter);

    HistoryStore& store_;
    ReceiptFacts facts_;
};

}  // namespace vendlore
