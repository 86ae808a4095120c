// SPDX-License-Identifier: GPL-3.0-or-later

// The client as main() runs it, with the release information and the receipt endpoint on a
// loopback server. Usage: vendlore_bench_autoupload_client SERVER_URL CA_BUNDLE
#include <QApplication>

#include <cstdio>
#include <string>

#include "core/painter/CacheDuration.h"
#include "core/painter/RasterCache.h"
#include "ui/shell/Startup.h"

int main(int argc, char* argv[]) {
    using namespace vendlore;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SERVER_URL CA_BUNDLE\n", argv[0]);
        return 2;
    }
    const std::string server = argv[1];
    Rasters().SetCacheDuration(CacheDurationFromEnvironment());
    svgCacheJanitor();
    QApplication app(argc, argv);
    ClientStart start;
    start.release.versionUrl = server + "/version.txt";
    start.release.messageUrl = server + "/message.txt";
    start.release.http.caBundle = argv[2];
    start.upload.endpoint = server + "/receipts";
    start.upload.http.caBundle = argv[2];
    return RunClient(app, start);
}
