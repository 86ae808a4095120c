// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/HistoryPath.h"

#include "core/files/UserFolders.h"

namespace vendlore {

// Joins a per-user data folder, chosen at compile time by platform, with a fixed tail that holds
// the app id. HistoryPath passes in the environment's values; on Windows this function also reads
// LOCALAPPDATA itself. Only text is built here: no folder is created or looked up.
std::string HistoryPathFor(std::string_view home, std::string_view xdgDataHome,
                           std::string_view appId) {
#ifdef __APPLE__
    (void)xdgDataHome;
    const std::string base = UnderHome(home, "Library/Application Support");
#elif defined(_WIN32)
    (void)xdgDataHome;
    const std::string base = ProfileFolder(EnvironmentValue("LOCALAPPDATA"), home, "AppData/Local");
#else
    const std::string base = XdgBaseFolder(home, xdgDataHome, ".local/share");
#endif
    return base + "/vendlore/" + std::string(appId) + "/history.sqlite3";
}

std::string HistoryPath(std::string_view appId) {
    return HistoryPathFor(EnvironmentValue("HOME"), EnvironmentValue("XDG_DATA_HOME"), appId);
}

}  // namespace vendlore
