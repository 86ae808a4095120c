// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QUrl;

namespace vendlore {

// Hands `url` to the desktop's handler (usually the web browser); false when none took it.
bool OpenInBrowser(const QUrl& url);

}  // namespace vendlore
