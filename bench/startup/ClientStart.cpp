// SPDX-License-Identifier: GPL-3.0-or-later

// The client's start-up as main() does it, with the release service on a loopback server.
// Usage: vendlore_bench_startup_client VERSION_URL MESSAGE_URL CA_BUNDLE
#include <QApplication>

#include <cstdio>

#include "FirstFrame.h"
#include "core/painter/CacheDuration.h"
#include "core/painter/RasterCache.h"
#include "ui/shell/Startup.h"

int main(int argc, char* argv[]) {
    using namespace vendlore;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s VERSION_URL MESSAGE_URL CA_BUNDLE\n", argv[0]);
        return 2;
    }
    Rasters().SetCacheDuration(CacheDurationFromEnvironment());
    svgCacheJanitor();
    const std::int64_t applicationCreated = bench::MonotonicNs();
    QApplication app(argc, argv);
    ClientStart start;
    start.release.versionUrl = argv[1];
    start.release.messageUrl = argv[2];
    start.release.http.caBundle = argv[3];
    start.beforeShow = [applicationCreated](QWidget& window) {
        bench::ReportFirstFrame(window, applicationCreated);
    };
    return RunClient(app, start);
}
