// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/history/HistoryExport.h"
#include "core/history/HistoryQueries.h"
#include "core/history/HistoryScanner.h"
#include "core/history/HistoryStore.h"
#include "core/history/HistoryTypes.h"

namespace vendlore {

// The local archive of every receipt ever seen in the mail folder, kept in one SQLite file.
// One object is one connection: use it from one thread at a time. Several objects on the same
// file (a scanning worker and a querying one) work side by side. The first query reads every
// receipt's numbers into memory (56 bytes a receipt) and later queries are passes over them,
// until the file changes; the texts come from the file.
// It owns the three parts that do the work: the store (the file), the scanner and the queries.
class SalesHistory {
public:
    // See HistoryStore::Open.
    static Result<std::unique_ptr<SalesHistory>> Open(const std::string& path,
                                                      HistoryOptions options = {}) {
        Result<std::unique_ptr<HistoryStore>> store = HistoryStore::Open(path, options);
        if (!store) {
            return store.error();
        }
        return std::unique_ptr<SalesHistory>(new SalesHistory(std::move(*store)));
    }

    SalesHistory(const SalesHistory&) = delete;
    SalesHistory& operator=(const SalesHistory&) = delete;

    const std::string& path() const { return store_->path(); }
    const std::optional<HistoryNotice>& notice() const { return store_->notice(); }
    // Why new mail cannot be stored, e.g. "<path> is read-only: Permission denied"; empty when
    // it can. Scan then fails with this text and reads nothing.
    const std::string& readOnly() const { return store_->readOnly(); }

    // See HistoryScanner::Scan.
    Result<ScanReport> Scan(const std::string& folder, const AbortSignal* abort = nullptr,
                            const ScanProgress& progress = {}) {
        return scanner_.Scan(folder, abort, progress);
    }

    // See HistoryQueries.
    Result<SalesSummary> Summary(const SalesFilter& filter) { return queries_.Summary(filter); }
    Result<std::vector<GoldBucket>> GoldPerBucket(const SalesFilter& filter, BucketSize size) {
        return queries_.GoldPerBucket(filter, size);
    }
    Result<std::vector<ItemTotal>> TopItems(const SalesFilter& filter, int n) {
        return queries_.TopItems(filter, n);
    }
    Result<std::vector<BuyerTotal>> TopBuyers(const SalesFilter& filter, int n) {
        return queries_.TopBuyers(filter, n);
    }
    Result<std::vector<int64_t>> RowIds(const SalesFilter& filter, SalesColumn column,
                                        bool ascending) {
        return queries_.RowIds(filter, column, ascending);
    }
    Result<std::vector<SalesRow>> RowsById(std::span<const int64_t> ids) {
        return queries_.RowsById(ids);
    }
    Result<FolderOverview> Folders(const std::string& folder) { return queries_.Folders(folder); }

    // See HistoryExport.h.
    Status ExportCsv(const SalesFilter& filter,
                     const std::function<Status(std::string_view)>& write) {
        return vendlore::ExportCsv(queries_, filter, write);
    }
    Status ExportCsv(const SalesFilter& filter, const std::string& path) {
        return vendlore::ExportCsv(queries_, filter, path);
    }

    // Deletes the history file at `path` with its "-wal" and "-shm" files. Every object on it
    // must be destroyed first.
    static Status Forget(const std::string& path) { return HistoryStore::Forget(path); }

private:
    explicit SalesHistory(std::unique_ptr<HistoryStore> store)
        : store_(std::move(store)),
          queries_(*store_),
          scanner_(*store_, [this] { queries_.Invalidate(); }) {}

    std::unique_ptr<HistoryStore> store_;
    HistoryQueries queries_;
    HistoryScanner scanner_;
};

}  // namespace vendlore
