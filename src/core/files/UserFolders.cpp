// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/UserFolders.h"

namespace vendlore {
namespace {

// "/" becomes the empty text, so that appending "/name" gives no doubled slash.
std::string WithoutTrailingSlashes(std::string_view path) {
    // A path of slashes alone shrinks to nothing, so emptiness is tested before back() is read.
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

}  // namespace

std::string UnderHome(std::string_view home, std::string_view rest) {
    // With home "/" and rest ".config" this gives "/.config".
    return home.empty() ? std::string(rest)
                        : WithoutTrailingSlashes(home) + "/" + std::string(rest);
}

std::string ProfileFolder(std::string_view value, std::string_view home,
                          std::string_view underHome) {
    std::string folder = value.empty() ? UnderHome(home, underHome) : std::string(value);
    // Separators are turned before the trimming, so a trailing "\" goes as well: "C:\Data\"
    // becomes "C:/Data".
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    return WithoutTrailingSlashes(folder);
}

std::string XdgBaseFolder(std::string_view home, std::string_view xdgValue,
                          std::string_view underHome) {
    // front() needs at least one character, hence the empty test first. "/data//" gives "/data",
    // while "data" falls through to the home folder.
    if (!xdgValue.empty() && xdgValue.front() == '/') {
        return WithoutTrailingSlashes(xdgValue);
    }
    return UnderHome(home, underHome);
}

}  // namespace vendlore
