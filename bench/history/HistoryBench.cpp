// SPDX-License-Identifier: GPL-3.0-or-later

// The sales history on a generated mail folder: the first scan into an empty file (beside a
// bare import of the same receipts into SQLite, the floor it is measured against), a scan with
// nothing changed, and what the Sales page asks when it opens, with 200,000 receipts stored.
// Measures only; run with --benchmark_repetitions=5 for medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MailFolder.h"
#include "core/history/SalesHistory.h"

namespace {

namespace fs = std::filesystem;
using vendlore::SalesFilter;
using vendlore::SalesHistory;

constexpr size_t kFiles = 10000;
constexpr size_t kBytes = size_t{50} << 20;
// The first scan's folders: 5,243 bytes a file on average, as in the 10,000-file folder.
size_t BytesFor(size_t files) {
    return kBytes * files / kFiles;
}
// About 200,000 receipts: the corpus holds about 3,180 per MiB.
constexpr size_t kQueryFiles = 13000;
constexpr size_t kQueryBytes = size_t{63} << 20;

// Everything lives in one temporary folder, made on first use and removed at exit.
struct Workspace {
    fs::path root;
    vendlore::bench::MailFolderStats queryFolder;
    std::map<size_t, vendlore::bench::MailFolderStats> sizedFolders;
    std::unique_ptr<SalesHistory> queryHistory;

    Workspace() {
        std::string pattern =
            (fs::temp_directory_path() / "vendlore-bench-history-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~Workspace() {
        queryHistory.reset();
        fs::remove_all(root);
    }

    std::string Path(const char* name) const { return (root / name).string(); }

    std::string ScanFolder() { return SizedFolder(kFiles); }

    // A folder of `files` mails, made on first use.
    std::string SizedFolder(size_t files) {
        const std::string folder = Path(("mail-" + std::to_string(files)).c_str());
        if (!sizedFolders.contains(files)) {
            sizedFolders[files] = vendlore::bench::WriteMailFolder(folder, files, BytesFor(files));
        }
        return folder;
    }

    SalesHistory& QueryHistory() {
        if (!queryHistory) {
            queryFolder =
                vendlore::bench::WriteMailFolder(Path("mail-200k"), kQueryFiles, kQueryBytes);
            auto opened = SalesHistory::Open(Path("query.sqlite3"));
            if (!opened) {
                std::fprintf(stderr, "%s\n", opened.error().text.c_str());
                std::abort();
            }
            queryHistory = std::move(opened.value());
            (void)queryHistory->Scan(Path("mail-200k"));
        }
        return *queryHistory;
    }
};

Workspace& Space() {
    static Workspace space;
    return space;
}

std::unique_ptr<SalesHistory> OpenOrDie(const std::string& path) {
    auto opened = SalesHistory::Open(path);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().text.c_str());
        std::abort();
    }
    return std::move(opened.value());
}

void ScanCounters(benchmark::State& state, const vendlore::ScanReport& report) {
    state.counters["files"] = static_cast<double>(report.files);
    state.counters["read"] = static_cast<double>(report.read);
    state.counters["receipts_added"] = static_cast<double>(report.receiptsAdded);
    state.counters["failed"] = static_cast<double>(report.failed.size());
}

// Opening a new file and storing the whole folder of `files` mails.
void BM_FirstScan(benchmark::State& state) {
    const size_t files = static_cast<size_t>(state.range(0));
    const std::string folder = Space().SizedFolder(files);
    const std::string db = Space().Path(("first-" + std::to_string(files) + ".sqlite3").c_str());
    vendlore::ScanReport report;
    for (auto _ : state) {
        state.PauseTiming();
        (void)SalesHistory::Forget(db);
        state.ResumeTiming();
        std::unique_ptr<SalesHistory> history = OpenOrDie(db);
        report = history->Scan(folder).value();
    }
    ScanCounters(state, report);
    state.counters["bytes"] = static_cast<double>(Space().sizedFolders[files].bytes);
}

// One stored receipt, every column as the scan stores it.
struct ReceiptRow {
    // file_id, position, occurrence, time, approximate, item_id, quantity, price, kind,
    // buyer_id, seller_id, location_id
    int64_t numbers[12];
    std::string blockHash;
    std::string date;
};

void Check(int code, sqlite3* db, const char* doing) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", doing, sqlite3_errmsg(db));
        std::abort();
    }
}

// The receipts of the first scan of `files` mails, read back from a history made once.
const std::vector<ReceiptRow>& StoredReceipts(size_t files) {
    static std::map<size_t, std::vector<ReceiptRow>> all;
    if (all.contains(files)) {
        return all[files];
    }
    const std::string path = Space().Path(("source-" + std::to_string(files) + ".sqlite3").c_str());
    {
        std::unique_ptr<SalesHistory> history = OpenOrDie(path);
        (void)history->Scan(Space().SizedFolder(files)).value();
    }
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db, "open");
    sqlite3_stmt* query = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "SELECT file_id, position, occurrence, time, approximate, item_id,"
                             " quantity, price, kind, buyer_id, seller_id, location_id,"
                             " block_hash, date FROM receipts ORDER BY id",
                             -1, &query, nullptr),
          db, "read");
    std::vector<ReceiptRow>& rows = all[files];
    while (sqlite3_step(query) == SQLITE_ROW) {
        ReceiptRow row{};
        for (int c = 0; c < 12; ++c) {
            row.numbers[c] = sqlite3_column_int64(query, c);
        }
        row.blockHash.assign(static_cast<const char*>(sqlite3_column_blob(query, 12)),
                             static_cast<size_t>(sqlite3_column_bytes(query, 12)));
        row.date = reinterpret_cast<const char*>(sqlite3_column_text(query, 13));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

// The floor for the first scan: the same receipts put into a new file's table of the same
// columns, without any index, with one prepared statement in one transaction, and SQLite's
// defaults otherwise, as `sqlite3 .import` does (but with the values bound, not parsed).
void BM_ReferenceImport(benchmark::State& state) {
    const std::vector<ReceiptRow>& rows = StoredReceipts(static_cast<size_t>(state.range(0)));
    const std::string path = Space().Path("reference.sqlite3");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        Check(sqlite3_open(path.c_str(), &db), db, "open");
        Check(sqlite3_exec(db,
                           "CREATE TABLE receipts(id INTEGER PRIMARY KEY, file_id INTEGER NOT NULL,"
                           " position INTEGER NOT NULL, block_hash BLOB NOT NULL,"
                           " occurrence INTEGER NOT NULL, time INTEGER NOT NULL,"
                           " approximate INTEGER NOT NULL, date TEXT NOT NULL,"
                           " item_id INTEGER NOT NULL, quantity INTEGER NOT NULL,"
                           " price INTEGER NOT NULL, kind INTEGER NOT NULL,"
                           " buyer_id INTEGER NOT NULL, seller_id INTEGER NOT NULL,"
                           " location_id INTEGER NOT NULL); BEGIN",
                           nullptr, nullptr, nullptr),
              db, "create");
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(
                  db,
                  "INSERT INTO receipts(file_id, position, occurrence, time, approximate, item_id,"
                  " quantity, price, kind, buyer_id, seller_id, location_id, block_hash, date)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
                  -1, &insert, nullptr),
              db, "prepare");
        for (const ReceiptRow& row : rows) {
            for (int c = 0; c < 12; ++c) {
                sqlite3_bind_int64(insert, c + 1, row.numbers[c]);
            }
            sqlite3_bind_blob(insert, 13, row.blockHash.data(),
                              static_cast<int>(row.blockHash.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 14, row.date.data(), static_cast<int>(row.date.size()),
                              SQLITE_STATIC);
            Check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_close(db);
    }
    state.counters["receipts"] = static_cast<double>(rows.size());
}

void BM_UnchangedScan(benchmark::State& state) {
    const std::string folder = Space().ScanFolder();
    std::unique_ptr<SalesHistory> history = OpenOrDie(Space().Path("unchanged.sqlite3"));
    (void)history->Scan(folder);
    vendlore::ScanReport report;
    for (auto _ : state) {
        report = history->Scan(folder).value();
    }
    ScanCounters(state, report);
    state.counters["unchanged"] = static_cast<double>(report.unchanged);
}

SalesFilter FilterOf(int64_t which) {
    return which == 0 ? SalesFilter{} : SalesFilter{.text = "sword"};
}

// What the page asks for when it opens: summary, gold per day, top ten items and buyers, the
// table's ids in its default order and its first screen of rows.
void BM_PageQueries(benchmark::State& state) {
    SalesHistory& history = Space().QueryHistory();
    const SalesFilter filter = FilterOf(state.range(0));
    size_t rows = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(history.Summary(filter).value());
        benchmark::DoNotOptimize(history.GoldPerBucket(filter, vendlore::BucketSize::Day).value());
        benchmark::DoNotOptimize(history.TopItems(filter, 10).value());
        benchmark::DoNotOptimize(history.TopBuyers(filter, 10).value());
        const std::vector<int64_t> ids =
            history.RowIds(filter, vendlore::SalesColumn::Time, false).value();
        rows = ids.size();
        const size_t first = std::min<size_t>(ids.size(), 100);
        benchmark::DoNotOptimize(history.RowsById({ids.data(), first}).value());
    }
    state.counters["stored"] = static_cast<double>(history.Summary({}).value().receipts);
    state.counters["matching"] = static_cast<double>(rows);
}

// The same on a connection just opened, as when the page is selected: opening the file and
// reading every receipt's numbers once are part of it.
void BM_PageQueriesOnNewConnection(benchmark::State& state) {
    (void)Space().QueryHistory();
    const SalesFilter filter = FilterOf(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<SalesHistory> history = OpenOrDie(Space().Path("query.sqlite3"));
        benchmark::DoNotOptimize(history->Summary(filter).value());
        benchmark::DoNotOptimize(history->GoldPerBucket(filter, vendlore::BucketSize::Day).value());
        benchmark::DoNotOptimize(history->TopItems(filter, 10).value());
        benchmark::DoNotOptimize(history->TopBuyers(filter, 10).value());
        const std::vector<int64_t> ids =
            history->RowIds(filter, vendlore::SalesColumn::Time, false).value();
        const size_t first = std::min<size_t>(ids.size(), 100);
        benchmark::DoNotOptimize(history->RowsById({ids.data(), first}).value());
    }
}

// The same, one query at a time, to see where the time goes.
void BM_Query(benchmark::State& state) {
    SalesHistory& history = Space().QueryHistory();
    const SalesFilter filter = FilterOf(state.range(1));
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: benchmark::DoNotOptimize(history.Summary(filter).value()); break;
            case 1:
                benchmark::DoNotOptimize(
                    history.GoldPerBucket(filter, vendlore::BucketSize::Day).value());
                break;
            case 2: benchmark::DoNotOptimize(history.TopItems(filter, 10).value()); break;
            case 3: benchmark::DoNotOptimize(history.TopBuyers(filter, 10).value()); break;
            case 4:
                benchmark::DoNotOptimize(
                    history.RowIds(filter, vendlore::SalesColumn::Time, false).value());
                break;
            case 5:
                benchmark::DoNotOptimize(
                    history.RowIds(filter, vendlore::SalesColumn::Item, true).value());
                break;
        }
    }
}

// Folders of 1,000, 10,000 and 50,000 mails, one pass each (a repetition is a new pass).
void FolderSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("files")->Arg(1000)->Arg(10000)->Arg(50000);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

BENCHMARK(BM_ReferenceImport)->Apply(FolderSizes);
BENCHMARK(BM_FirstScan)->Apply(FolderSizes);
BENCHMARK(BM_UnchangedScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageQueries)
    ->ArgName("text_filter")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PageQueriesOnNewConnection)
    ->ArgName("text_filter")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Query)
    ->ArgNames({"query", "text_filter"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
