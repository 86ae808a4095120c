// SPDX-License-Identifier: GPL-3.0-or-later

// createPreview, and the road from Settings::save to a main window in the saved theme.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/appearance/Settings.h"
#include "platform/appearance/AppearanceSettings.h"
#include "platform/appearance/AppearanceWatcher.h"
#include "platform/appearance/Theme.h"
#include "platform/preferences/Preferences.h"
#include "ui/appearance/ThemePreview.h"
#include "ui/shell/MainWindow.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

void BM_CreatePreview(benchmark::State& state) {
    SettingsSchema record;
    record.ThemeName = "dark";
    record.PrimaryColor = "purple";
    for (auto _ : state) {
        benchmark::DoNotOptimize(createPreview(record));
    }
}
BENCHMARK(BM_CreatePreview)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true);

// Runs the event loop until `done` holds; false after `limitMs` without it.
template <typename Condition>
bool RunUntil(Condition done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    QTimer wake;  // processEvents may otherwise sleep past the limit
    wake.start(5);
    while (!done()) {
        if (waited.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A shown main window following the settings file, as the client runs; kept across the
// repetitions so that each round starts from the theme the last one saved.
struct Client {
    Client() : preferences(QString::fromLatin1(build::kAppId)) {
        // The release information goes to a closed port: the welcome page's news fail at once.
        ReleaseOptions release;
        release.versionUrl = "https://127.0.0.1:9/version.txt";
        release.messageUrl = "https://127.0.0.1:9/message.txt";
        window = std::make_unique<MainWindow>(preferences, release);
        window->show();
    }

    AppearanceWatcher watcher{AppearanceSettingsPath()};
    Preferences preferences;
    std::unique_ptr<MainWindow> window;
    Settings settings = NewSettings();
    bool dark = false;
};
std::unique_ptr<Client> client;  // ends before the application does

// One round per repetition, the theme alternating: save, then wait until the main window
// wears the saved theme. The watcher lets the folder settle for 50 ms before it reads the file.
void BM_SaveToRethemedMainWindow(benchmark::State& state) {
    if (!client) {
        ApplyAppearance("light", "blue");
        client = std::make_unique<Client>();
    }
    for (auto _ : state) {
        client->dark = !client->dark;
        client->settings.sharedSettings.ThemeName = client->dark ? "dark" : "light";
        const QColor expected = MakePalette(client->dark ? ThemeVariant::Dark : ThemeVariant::Light,
                                            PrimaryColorNamed("blue"))
                                    .color(QPalette::Window);
        QElapsedTimer elapsed;
        elapsed.start();
        if (Status error = client->settings.save()) {
            state.SkipWithError(error->text.c_str());
            return;
        }
        const bool rethemed = RunUntil(
            [&] { return client->window->palette().color(QPalette::Window) == expected; }, 5000);
        state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
        if (!rethemed) {
            state.SkipWithError("the main window never took the saved theme");
            return;
        }
    }
}
BENCHMARK(BM_SaveToRethemedMainWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(16)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace vendlore

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Settings and preferences of a throwaway home: the benchmark writes both.
    std::string home = (std::filesystem::temp_directory_path() / "vendlore-bench-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr) {
        std::perror("vendlore_bench_appearance: cannot make a temporary home");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    int status = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        vendlore::client.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
