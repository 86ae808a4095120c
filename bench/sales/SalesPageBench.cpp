// SPDX-License-Identifier: GPL-3.0-or-later

// vendlore_bench_sales [DATA_FOLDER] [RUNS]: with a history of 200,000 receipts, the time from
// choosing "Sales" in the navigation to the page showing its summary, its chart and the first
// rows of its table (each run a fresh page, as the navigation builds it), and the process's
// memory on that page against the welcome page. The data (mail files and the archive) is made
// on the first run in DATA_FOLDER and reused after that; run again for memory figures that the
// making does not colour. The first visit reads the archive into memory; later ones reuse it.
// Nothing checks a figure.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SalesMail.h"
#include "core/history/SalesHistory.h"
#include "platform/appearance/Theme.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"
#include "ui/sales/SalesChart.h"
#include "ui/sales/SalesTableModel.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Navigation.h"
#include "ui/shell/PageArea.h"

namespace {

using namespace vendlore;

constexpr int kFiles = 4000;
constexpr int kReceiptsPerFile = 50;

struct Memory {
    long rssKiB = 0;
    long pssKiB = 0;
};

// From lines such as "Rss:   123456 kB"; the first line names the range and is skipped.
Memory ReadMemory() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    Memory memory;
    std::string line;
    while (std::getline(rollup, line)) {
        long* into = line.rfind("Rss:", 0) == 0   ? &memory.rssKiB
                     : line.rfind("Pss:", 0) == 0 ? &memory.pssKiB
                                                  : nullptr;
        if (into != nullptr) {
            *into = std::atol(line.c_str() + 4);
        }
    }
    return memory;
}

// Each archive call the page makes for "everything", timed once on a connection of its own.
void TimeQueries(const std::string& database) {
    Result<std::unique_ptr<SalesHistory>> opened = SalesHistory::Open(database);
    if (!opened) {
        return;
    }
    SalesHistory& history = **opened;
    const SalesFilter all;
    SalesFilter sold;
    sold.orders = OrderKind::Sold;
    std::vector<int64_t> ids;
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"Summary", [&] { (void)history.Summary(all); }},
        {"GoldPerBucket (sold, days)", [&] { (void)history.GoldPerBucket(sold, BucketSize::Day); }},
        {"RowIds (time, newest first)",
         [&] {
             Result<std::vector<int64_t>> got = history.RowIds(all, SalesColumn::Time, false);
             if (got) {
                 ids = std::move(*got);
             }
         }},
        {"RowsById (200)",
         [&] {
             (void)history.RowsById(
                 std::span<const int64_t>(ids.data(), std::min<size_t>(ids.size(), 200)));
         }},
        {"TopItems (100)", [&] { (void)history.TopItems(all, 100); }},
        {"TopBuyers (100)", [&] { (void)history.TopBuyers(all, 100); }},
        {"Summary, text \"rope\"",
         [&] {
             SalesFilter text;
             text.text = "rope";
             (void)history.Summary(text);
         }},
    };
    for (const auto& [name, call] : calls) {
        QElapsedTimer clock;
        clock.start();
        call();
        std::printf("  %-30s %8.1f ms\n", name, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
}

bool RunUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    RunUntil([&] { return clock.elapsed() >= ms; });
}

// The page shows its summary, a chart with points and the table's first row.
bool SalesShown(MainWindow& window) {
    QWidget* page = window.pageArea()->currentContent();
    if (page == nullptr || page->objectName() != QStringLiteral("salesPage")) {
        return false;
    }
    auto* summary = page->findChild<QLabel*>(QStringLiteral("salesSummary"));
    auto* chart = page->findChild<SalesChart*>(QStringLiteral("salesChart"));
    auto* table = page->findChild<QTableView*>(QStringLiteral("receiptsTable"));
    auto* model = table != nullptr ? qobject_cast<SalesTableModel*>(table->model()) : nullptr;
    return summary != nullptr && !summary->text().isEmpty() && chart != nullptr &&
           !chart->soldLine().empty() && model != nullptr && model->loadedRow(0) != nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string data = argc > 1 ? argv[1] : "/tmp/vendlore-sales-bench";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string mail = data + "/mail";
    const std::string database = data + "/history.sqlite3";
    std::filesystem::create_directories(data);

    QApplication app(argc, argv);
    ApplyAppearance("light", "blue");
    Preferences preferences(PreferencesFile{QString::fromStdString(data + "/preferences.json")});
    preferences.SetString(kMailDirKey, QString::fromStdString("file://" + mail));
    preferences.SetString(kCurrentPageKey, QStringLiteral("welcome"));

    if (!std::filesystem::exists(database)) {
        std::printf("making %d mail files of %d receipts in %s\n", kFiles, kReceiptsPerFile,
                    mail.c_str());
        if (bench::WriteSalesMail(mail, kFiles, kReceiptsPerFile, QDate::currentDate()) < 0) {
            std::fprintf(stderr, "cannot write the mail files\n");
            return 1;
        }
        Result<std::unique_ptr<SalesHistory>> history = SalesHistory::Open(database);
        if (!history) {
            std::fprintf(stderr, "%s\n", history.error().text.c_str());
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        Result<ScanReport> scanned = (*history)->Scan(mail);
        if (!scanned) {
            std::fprintf(stderr, "%s\n", scanned.error().text.c_str());
            return 1;
        }
        std::printf("first scan: %lld files, %lld receipts in %lld ms\n",
                    static_cast<long long>(scanned->files),
                    static_cast<long long>(scanned->receiptsAdded),
                    static_cast<long long>(clock.elapsed()));
    }

    SalesHistoryService sales(database, preferences);
    PageContext context = PageContext::FromBuild(preferences);
    // The welcome page's news from a port where nothing listens: it fails at once.
    context.release.versionUrl = "https://127.0.0.1:9/version.txt";
    context.release.messageUrl = "https://127.0.0.1:9/message.txt";
    context.release.http.timeout = std::chrono::seconds(2);
    context.sales = &sales;
    MainWindow window(std::move(context));
    window.resize(1000, 700);
    window.show();
    QWidget* navigation = window.findChild<QTreeWidget*>(QStringLiteral("navigationTree"));
    Settle(1000);
    const Memory welcome = ReadMemory();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        SelectPage(navigation->parentWidget(), QStringLiteral("welcome"));
        Settle(300);
        QElapsedTimer clock;
        clock.start();
        SelectPage(navigation->parentWidget(), QStringLiteral("sales"));
        if (!RunUntil([&] { return SalesShown(window); })) {
            std::fprintf(stderr, "the sales page never showed its data\n");
            return 1;
        }
        window.repaint();  // drawn, not just filled in
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        RunUntil([&] { return !sales.scanning(); });
        Settle(300);
    }
    const Memory onSales = ReadMemory();

    // Last, so that its connection's memory is in neither figure.
    std::printf("archive calls, each once, on a connection of their own:\n");
    TimeQueries(database);

    std::printf("select \"Sales\" -> summary, chart, first rows (ms):");
    for (const double ms : times) {
        std::printf(" %.1f", ms);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nmedian of %d: %.1f ms\n", runs, sorted[sorted.size() / 2]);
    std::printf("memory on the welcome page: RSS %.1f MiB, PSS %.1f MiB\n", welcome.rssKiB / 1024.0,
                welcome.pssKiB / 1024.0);
    std::printf("memory on the Sales page:   RSS %.1f MiB, PSS %.1f MiB\n", onSales.rssKiB / 1024.0,
                onSales.pssKiB / 1024.0);
    std::printf("difference:                 RSS %+.1f MiB, PSS %+.1f MiB\n",
                (onSales.rssKiB - welcome.rssKiB) / 1024.0,
                (onSales.pssKiB - welcome.pssKiB) / 1024.0);
    return 0;
}
