// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/appearance/RasterCaches.h"

#include <QCoreApplication>
#include <QPixmapCache>
#include <QThread>

#include "core/painter/RasterCache.h"

namespace vendlore {

void ResetRasterCaches() {
    SvgCacheReset();
    // QPixmapCache belongs to the GUI thread; elsewhere it only warns.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        QPixmapCache::clear();
    }
}

}  // namespace vendlore
