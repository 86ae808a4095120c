#include <QApplication>

#include "core/painter/CacheDuration.h"
#include "core/painter/RasterCache.h"
#include "ui/shell/Startup.h"

int main(int argc, char* argv[]) {
    using namespace vendlore;
    Rasters().SetCacheDuration(CacheDurationFromEnvironment());
    svgCacheJanitor();
    QApplication app(argc, argv);
    return RunClient(app);
}
