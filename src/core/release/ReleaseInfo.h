// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "core/net/HttpClient.h"

namespace vendlore {

// Where the release information lives; tests point it at a loopback server.
struct ReleaseOptions {
    std::string versionUrl;
    std::string messageUrl;
    std::string clientVersion;
    HttpOptions http;  // 30 seconds for the whole call, texts up to 64 KiB

    static ReleaseOptions FromBuild();
};

// A piece of news: whether there is something to tell, and its text.
struct News {
    bool update = false;
    std::string text;

    bool operator==(const News&) const = default;
};

// Removes the runs of line feeds at both ends, and nothing else.
std::string TrimLineFeeds(std::string_view text);

// Asks for the current client version: an update when the (trimmed) answer differs from ours.
// Never fails towards the caller: a failure is logged and reported as no update.
News Check(const ReleaseOptions& options = ReleaseOptions::FromBuild());

// Asks for the service's message: news only on status 200, even when the text is empty.
News Message(const ReleaseOptions& options = ReleaseOptions::FromBuild());

}  // namespace vendlore
