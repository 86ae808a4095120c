// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/Browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace vendlore {

// Opens a URL through QDesktopServices and returns that call's success flag unchanged.
bool OpenInBrowser(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace vendlore
