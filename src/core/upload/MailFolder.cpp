// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/upload/MailFolder.h"

#include <algorithm>
#include <array>

namespace vendlore {
namespace {

// Translates between the folder a user picks and the stored mail folder value. These parts must
// stay equal to kMailSubPath split at its slashes, or DataPathFor would no longer undo what
// MailDirFor appends.
constexpr std::array<std::string_view, 3> kSubPathParts = {"Portalarium", "Shroud of the Avatar",
                                                           "DiscardedMail"};

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string_view WithoutTrailingSeparators(std::string_view path) {
    // A lone "/" becomes empty; MailDirFor still builds a path from the root, since the sub-path
    // brings its own slash.
    while (!path.empty() && IsSeparator(path.back())) {
        path.remove_suffix(1);
    }
    return path;
}

// `path` less its last `count` elements when those are the sub-path's first `count` parts.
bool StripSubPathParts(std::string_view& path, std::size_t count) {
    // Works on a copy, so a failed match leaves the caller's path whole for the next count.
    std::string_view rest = path;
    for (std::size_t part = count; part-- > 0;) {
        const std::string_view name = kSubPathParts[part];
        // The size test keeps the separator index in range, and the separator test stops
        // "MyPortalarium" from matching "Portalarium".
        if (rest.size() <= name.size() || !rest.ends_with(name) ||
            !IsSeparator(rest[rest.size() - name.size() - 1])) {
            return false;
        }
        rest.remove_suffix(name.size() + 1);
    }
    path = rest;
    return true;
}

}  // namespace

std::string MailDirFor(std::string_view dataPath) {
    std::string value = "file://";
    value.append(dataPath);
    value.append(kMailSubPath);
    std::replace(value.begin(), value.end(), '\\', '/');
    return value;
}

bool SaveRefuses(std::string_view typed) {
    return typed.starts_with("file");
}

std::string DataPathFor(std::string_view chosenFolder) {
    std::string_view path = WithoutTrailingSeparators(chosenFolder);
    // For "/games/Portalarium/Shroud of the Avatar", count 3 fails on the last element and count 2
    // strips both parts, leaving "/games".
    for (std::size_t count = kSubPathParts.size(); count > 0; --count) {
        if (StripSubPathParts(path, count)) {
            return std::string(path);
        }
    }
    return std::string(path);
}

}  // namespace vendlore
