#include <QApplication>

#include "core/painter/CacheDuration.h"
#include "core/painter/RasterCache.h"
#include "platform/AppearanceSettings.h"
#include "platform/AppearanceWatcher.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "ui/Metadata.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Startup.h"
#include "vendlore/BuildConfig.h"

int main(int argc, char* argv[]) {
    using namespace vendlore;
    Rasters().SetCacheDuration(CacheDurationFromEnvironment());
    svgCacheJanitor();
    QApplication app(argc, argv);
    RegisterMetadata(app);
    ApplyAppearance("", "blue");
    AppearanceWatcher appearance(AppearanceSettingsPath());
    appearance.ApplyNow();  // no usable file: the defaults above stay
    Preferences preferences(QString::fromLatin1(build::kAppId));
    const ReleaseOptions release = ReleaseOptions::FromBuild();

    MainWindow window(preferences, release);
    window.show();
    AnnounceNews(&window, release);
    if (!window.isVisible()) {
        return 0;  // closed while the news was being fetched
    }
    return app.exec();
}
