// The sales history on a generated mail folder: the first scan into an empty file, a scan with
// nothing changed, and what the Sales page asks when it opens, with 200,000 receipts stored.
// Measures only; run with --benchmark_repetitions=5 for medians.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "MailFolder.h"
#include "core/history/SalesHistory.h"

namespace {

namespace fs = std::filesystem;
using vendlore::SalesFilter;
using vendlore::SalesHistory;

constexpr size_t kFiles = 10000;
constexpr size_t kBytes = size_t{50} << 20;
// About 200,000 receipts: the corpus holds about 3,180 per MiB.
constexpr size_t kQueryFiles = 13000;
constexpr size_t kQueryBytes = size_t{63} << 20;

// Everything lives in one temporary folder, made on first use and removed at exit.
struct Workspace {
    fs::path root;
    vendlore::bench::MailFolderStats scanFolder;
    vendlore::bench::MailFolderStats queryFolder;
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

    const std::string& ScanFolder() {
        static const std::string folder = [this] {
            scanFolder = vendlore::bench::WriteMailFolder(Path("mail"), kFiles, kBytes);
            return Path("mail");
        }();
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

// Opening a new file and storing the whole folder.
void BM_FirstScan(benchmark::State& state) {
    const std::string folder = Space().ScanFolder();
    const std::string db = Space().Path("first.sqlite3");
    vendlore::ScanReport report;
    for (auto _ : state) {
        state.PauseTiming();
        (void)SalesHistory::Forget(db);
        state.ResumeTiming();
        std::unique_ptr<SalesHistory> history = OpenOrDie(db);
        report = history->Scan(folder).value();
    }
    ScanCounters(state, report);
    state.counters["bytes"] = static_cast<double>(Space().scanFolder.bytes);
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

BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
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
