// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>

#include <iostream>
#include <string_view>
#include <vector>

#include "core/log/LineLogger.h"
#include "core/painter/CacheDuration.h"
#include "core/painter/RasterCache.h"
#include "platform/log/LogLocation.h"
#include "platform/system/SingleInstance.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/Startup.h"
#include "vendlore/BuildConfig.h"

int main(int argc, char* argv[]) {
    using namespace vendlore;
    // Before the application exists: --help and --version need no display.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const CommandLine line = HandleCommandLine(args, std::cout, std::cerr);
    if (line.exitCode) {
        return *line.exitCode;
    }
    StartLogFile();
    Rasters().SetCacheDuration(CacheDurationFromEnvironment());
    svgCacheJanitor();
    QApplication app(argc, argv);
    // A second client would upload the same files and race on the stored ledger.
    SingleInstance instance(SingleInstanceFolder(), QString::fromLatin1(build::kAppId));
    if (instance.Claim() == SingleInstance::Outcome::OtherRunning) {
        LogLine("Already running: brought the running client to the front");
        return 0;
    }
    ClientStart start;
    start.instance = &instance;
    start.background = line.background;
    return RunClient(app, start);
}
