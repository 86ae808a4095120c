// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>

#include "core/release/ReleaseInfo.h"

class QWidget;

namespace vendlore {

// Runs one release-information request (Check or Message) while the windows keep drawing and
// input to `window` waits; gives nothing when the client is closing, in which case the request
// is aborted.
std::optional<News> FetchNews(QWidget* window, News (*request)(const ReleaseOptions&),
                              ReleaseOptions options);

}  // namespace vendlore
