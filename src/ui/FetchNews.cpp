/*
 * Hands one abort signal to both the request and RunBlocking, so that ending the wait reaches the
 * request.
 */
#include "ui/FetchNews.h"

#include "platform/BlockingCall.h"

namespace vendlore {

std::optional<News> FetchNews(News (*request)(const ReleaseOptions&), ReleaseOptions options) {
    AbortSignal abort;
    options.http.abort = &abort;
    return RunBlocking([&] { return request(options); }, &abort);
}

}  // namespace vendlore
