// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/release/ReleaseInfo.h"

#include <optional>

#include "core/log/LineLogger.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

constexpr std::chrono::seconds kReleaseTimeout{30};
// A version or a message is a line or a paragraph; more is not news but a fault or an attack.
constexpr size_t kReleaseTextLimit = 64 * 1024;

// One GET with a client of its own; a failure is logged and yields nothing.
std::optional<HttpResponse> Fetch(const std::string& url, const ReleaseOptions& options) {
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = {
        {"Client-Version", options.clientVersion},
        {"User-Agent", "vendlore_client/" + options.clientVersion},
    };
    Result<HttpResponse, HttpFailure> answer = SendHttpRequest(request, options.http);
    if (!answer) {
        LogLine(answer.error().error.text);
        return std::nullopt;
    }
    return std::move(answer.value());
}

}  // namespace

ReleaseOptions ReleaseOptions::FromBuild() {
    ReleaseOptions options;
    options.versionUrl = build::kVersionUrl;
    options.messageUrl = build::kMessageUrl;
    options.clientVersion = build::kClientVersion;
    options.http.timeout = kReleaseTimeout;
    options.http.maxBodyBytes = kReleaseTextLimit;
    return options;
}

std::string TrimLineFeeds(std::string_view text) {
    const size_t first = text.find_first_not_of('\n');
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of('\n');
    return std::string(text.substr(first, last - first + 1));
}

News Check(const ReleaseOptions& options) {
    const std::optional<HttpResponse> answer = Fetch(options.versionUrl, options);
    if (!answer) {
        return {};
    }
    // Only a real answer names a version; an error page would read as a "newer version".
    if (answer->statusCode != 200) {
        LogLine("GET " + options.versionUrl + ": unexpected status " + answer->statusText);
        return {};
    }
    std::string version = TrimLineFeeds(answer->body);
    const bool update = version != options.clientVersion;
    return News{update, std::move(version)};
}

News Message(const ReleaseOptions& options) {
    const std::optional<HttpResponse> answer = Fetch(options.messageUrl, options);
    if (!answer || answer->statusCode != 200) {
        return {};
    }
    return News{true, TrimLineFeeds(answer->body)};
}

}  // namespace vendlore
