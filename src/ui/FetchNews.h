#pragma once

#include <optional>

#include "core/release/ReleaseInfo.h"

namespace vendlore {

// Runs one release-information request (Check or Message) while the windows keep drawing;
// gives nothing when the client is closing, in which case the request is aborted.
std::optional<News> FetchNews(News (*request)(const ReleaseOptions&), ReleaseOptions options);

}  // namespace vendlore
