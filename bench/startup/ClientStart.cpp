// The client's start-up as main() does it, with the release service on a loopback server.
// Usage: vendlore_bench_startup_client VERSION_URL MESSAGE_URL CA_BUNDLE
#include <QApplication>

#include <cstdio>

#include "FirstFrame.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "ui/Metadata.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Startup.h"
#include "vendlore/BuildConfig.h"

int main(int argc, char* argv[]) {
    using namespace vendlore;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s VERSION_URL MESSAGE_URL CA_BUNDLE\n", argv[0]);
        return 2;
    }
    const std::int64_t applicationCreated = bench::MonotonicNs();
    QApplication app(argc, argv);
    RegisterMetadata(app);
    ApplyAppearance("", "blue");
    Preferences preferences(QString::fromLatin1(build::kAppId));
    ReleaseOptions release = ReleaseOptions::FromBuild();
    release.versionUrl = argv[1];
    release.messageUrl = argv[2];
    release.http.caBundle = argv[3];

    MainWindow window(preferences, release);
    bench::ReportFirstFrame(window, applicationCreated);
    window.show();
    AnnounceNews(&window, release);
    return app.exec();
}
