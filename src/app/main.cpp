#include <QApplication>

#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "ui/Metadata.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Startup.h"
#include "vendlore/BuildConfig.h"

int main(int argc, char* argv[]) {
    using namespace vendlore;
    QApplication app(argc, argv);
    RegisterMetadata(app);
    ApplyAppearance("", "blue");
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
