// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/MoveAside.h"

#include <cstring>

#include "core/files/FileSystem.h"
#include "core/system/LocalTime.h"

namespace vendlore {
namespace {

// Moves a file to a free stamped name in the same folder, then brings its companions along under
// the same new stem. Each candidate name is probed before the rename, and the first free one is
// used; after 1000 taken names the call gives up. A failed rename ends the call with an error
// instead of trying the next name.
constexpr int kMostNames = 1000;

std::string LocalStamp(std::time_t when) {
    const std::tm local = LocalTime(when);
    // The stamp is 15 characters for a four-digit year, so it fits with its closing zero.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

Result<std::string> MoveAside(const std::string& path, std::time_t when,
                              std::initializer_list<std::string_view> companions) {
    const std::string base = path + ".damaged-" + LocalStamp(when);
    for (int attempt = 1; attempt <= kMostNames; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (Exists(target)) {  // whatever stands there, a dangling link included
            continue;
        }
        if (const int error = RenamePath(path, target)) {
            return Error{"cannot move " + path + " to " + target + ": " + std::strerror(error)};
        }
        // Companions go after the main file, so an error above leaves them where they were.
        for (std::string_view suffix : companions) {
            const std::string companion = path + std::string(suffix);
            if (Exists(companion)) {
                RenamePath(companion, target + std::string(suffix));
            }
        }
        return target;
    }
    return Error{"cannot move " + path + " aside: every name is taken"};
}

}  // namespace vendlore
