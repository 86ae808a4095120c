// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/pages/FetchNews.h"

#include "platform/desktop/BlockingCall.h"

namespace vendlore {

// Keeps the abort signal on its own stack and hands it to both the request and RunBlocking, whose
// result it returns unchanged.
std::optional<News> FetchNews(QWidget* window, News (*request)(const ReleaseOptions&),
                              ReleaseOptions options) {
    AbortSignal abort;
    options.http.abort = &abort;
    return RunBlocking(
        window, [&] { return request(options); }, &abort);
}

}  // namespace vendlore
