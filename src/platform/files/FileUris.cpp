// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/files/FileUris.h"

#include <algorithm>
#include <cstring>

#include "core/files/FileSystem.h"
#include "core/text/AsciiCase.h"

namespace vendlore {
namespace {

// Lexical clean-up of a path, keeping whether it is absolute.
std::string CleanPath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs once more when start equals the size, so an empty path or a trailing "/" yields an
    // empty part, which is dropped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." takes back the part before it. With none left, it is dropped at the root but
            // kept in a relative path: "/a/../../b" gives "/b", "a/../../b" gives "../b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string cleaned = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        cleaned += k == 0 ? "" : "/";
        cleaned += parts[k];
    }
    // Only a relative path can end up empty, as "a/.." does; the root stays "/".
    return cleaned.empty() ? "." : cleaned;
}

}  // namespace

Result<ParsedUri> ParseUri(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return Error{"uri has no scheme: " + std::string(text)};
    }
    ParsedUri uri{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
    if (EqualsIgnoringAsciiCase(uri.scheme, "file")) {
        if (text.size() <= 7) {
            return Error{"invalid file uri: " + std::string(text)};
        }
        uri.path = std::string(text.substr(5));
        if (uri.path.starts_with("//") && uri.path.size() > 2) {
            uri.path.erase(0, 2);
        }
    }
    return uri;
}

Result<std::vector<FileUri>> ListFolder(const ParsedUri& folder) {
    if (!EqualsIgnoringAsciiCase(folder.scheme, "file")) {
        return Error{"cannot list a folder of scheme " + folder.scheme};
    }
    std::vector<std::string> names;
    // Any nonzero code is taken as an errno value and ends the listing with an error.
    if (const int code = FolderEntryNames(folder.path, names)) {
        return Error{"open " + folder.path + ": " + std::strerror(code)};
    }
    std::sort(names.begin(), names.end());
    std::vector<FileUri> entries;
    entries.reserve(names.size());
    for (const std::string& name : names) {
        entries.push_back(FileUri{JoinPath(folder.path, name)});
    }
    return entries;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    // Without this case the added "/" would make a relative name absolute: "a" would become "/a".
    if (folder.empty()) {
        return CleanPath(name);
    }
    std::string joined(folder);
    // A name that starts with "/" still lands below the folder: "/a" and "/b" give "/a/b".
    joined += '/';
    joined += name;
    return CleanPath(joined);
}

}  // namespace vendlore
