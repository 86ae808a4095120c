#include <QApplication>

#include <iostream>
#include <string_view>
#include <vector>

#include "core/painter/CacheDuration.h"
#include "core/painter/RasterCache.h"
#include "platform/LogLocation.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/Startup.h"

int main(int argc, char* argv[]) {
    using namespace vendlore;
    // Before the application exists: --help and --version need no display.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (const std::optional<int> ended = HandleCommandLine(args, std::cout, std::cerr)) {
        return *ended;
    }
    StartLogFile();
    Rasters().SetCacheDuration(CacheDurationFromEnvironment());
    svgCacheJanitor();
    QApplication app(argc, argv);
    return RunClient(app);
}
