// SPDX-License-Identifier: GPL-3.0-or-later

// The upload page's cost per mail file that is already in the ledger (no pause, nothing to
// upload), and the ledger's own read and write at 10,000 entries. Measures only.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "core/upload/Ledger.h"
#include "platform/preferences/Preferences.h"
#include "ui/pages/ProcessPage.h"

namespace {

constexpr int kMailFiles = 10000;

// A folder of mail files and a ledger that already holds every one of them.
struct MailFolder {
    std::filesystem::path root;
    vendlore::Ledger ledger;

    MailFolder() : root(std::filesystem::temp_directory_path() / "vendlore-bench-batch") {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "mail");
        for (int k = 0; k < kMailFiles; ++k) {
            const std::filesystem::path file =
                root / "mail" / ("mail-" + std::to_string(100000 + k) + ".txt");
            std::ofstream(file) << "Dear trader, mail number " << k << "\n";
            ledger[file.string()] = static_cast<int64_t>(std::filesystem::file_size(file));
        }
    }
    ~MailFolder() { std::filesystem::remove_all(root); }
};

const MailFolder& Folder() {
    static const MailFolder folder;
    return folder;
}

void BM_LedgerRead(benchmark::State& state) {
    const std::string text = vendlore::EncodeLedger(Folder().ledger);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vendlore::ReadLedger(text));
    }
    state.counters["entries"] = static_cast<double>(Folder().ledger.size());
}

void BM_LedgerWrite(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vendlore::EncodeLedger(Folder().ledger));
    }
}

// One whole batch over the folder with nothing to upload; the time per file is the reported
// time divided by the number of files (also given as a counter).
void BM_BatchOfSkippedFiles(benchmark::State& state) {
    const MailFolder& folder = Folder();
    vendlore::Preferences preferences(
        vendlore::PreferencesFile{QString::fromStdString((folder.root / "prefs.json").string())});
    preferences.SetString("MailDir",
                          QString::fromStdString("file://" + (folder.root / "mail").string()));
    preferences.SetString("ProcessedFiles",
                          QString::fromStdString(vendlore::EncodeLedger(folder.ledger)));
    QWidget window;
    vendlore::PageContext context;
    context.window = &window;
    context.preferences = &preferences;
    context.pacing = std::chrono::milliseconds(0);
    context.appId = "bench";
    context.machineId = [] { return vendlore::Result<std::string>(std::string("bench-machine")); };
    vendlore::ProcessPage page(context);
    auto* upload = page.findChild<QPushButton*>("uploadButton");
    for (auto _ : state) {
        upload->click();
        state.PauseTiming();
        QCoreApplication::processEvents();  // opens and lets go of the "Uploaded" dialog
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "informationDialog") {
                top->close();
            }
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Seconds per file: the measured time over iterations times files.
    state.counters["s_per_file"] = benchmark::Counter(
        kMailFiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LedgerRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchOfSkippedFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
