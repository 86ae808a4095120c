#include "core/history/HistoryPath.h"

#include <cstdlib>

namespace vendlore {
namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string WithoutTrailingSlashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// An empty home makes the path relative to the working directory.
std::string UnderHome(std::string_view home, std::string_view rest) {
    return home.empty() ? std::string(rest)
                        : WithoutTrailingSlashes(home) + "/" + std::string(rest);
}

}  // namespace

std::string HistoryPathFor(std::string_view home, std::string_view xdgDataHome,
                           std::string_view appId) {
    std::string base;
#ifdef __APPLE__
    (void)xdgDataHome;
    base = UnderHome(home, "Library/Application Support");
#else
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/') {
        base = WithoutTrailingSlashes(xdgDataHome);
    } else {
        base = UnderHome(home, ".local/share");
    }
#endif
    return base + "/vendlore/" + std::string(appId) + "/history.sqlite3";
}

std::string HistoryPath(std::string_view appId) {
    return HistoryPathFor(Environment("HOME"), Environment("XDG_DATA_HOME"), appId);
}

}  // namespace vendlore
