// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QUrl>
#include <optional>

#include "ui/pages/Page.h"

class QWidget;

namespace vendlore {

// The greeting page: the service's news (message or newer version), the emblem, the site link
// and the client's version. Fetches the news anew each time it is built.
QWidget* welcomeScreen(const PageContext& context);

// A link target; logs and gives nothing when the text is not a valid URL.
std::optional<QUrl> parseURL(const QString& text);

}  // namespace vendlore
