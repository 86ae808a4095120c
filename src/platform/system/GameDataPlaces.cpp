// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/GameDataPlaces.h"

#include <string>

#include "core/files/UserFolders.h"

namespace vendlore {
namespace {

// Turns the system's table of game data places into paths for this process: BaseFolder looks a
// row's base up in the environment, and GameDataPlaces appends the row's relative part. An empty
// string means "base not set" between the two, so such rows drop out while the rest keep the
// table's order.
std::string BaseFolder(PlaceBase base) {
    const std::string_view home = EnvironmentValue("HOME");
    switch (base) {
        case PlaceBase::Home: return std::string(home);
        case PlaceBase::XdgConfig:
            // Without HOME an XDG base counts as unset, even when its own variable holds a value.
            return home.empty()
                       ? std::string()
                       : XdgBaseFolder(home, EnvironmentValue("XDG_CONFIG_HOME"), ".config");
        case PlaceBase::XdgData:
            return home.empty()
                       ? std::string()
                       : XdgBaseFolder(home, EnvironmentValue("XDG_DATA_HOME"), ".local/share");
        case PlaceBase::AppData: return std::string(EnvironmentValue("APPDATA"));
        case PlaceBase::LocalAppData: return std::string(EnvironmentValue("LOCALAPPDATA"));
        case PlaceBase::UserProfile: return std::string(EnvironmentValue("USERPROFILE"));
    }
    return {};
}

}  // namespace

std::vector<DataPlace> GameDataPlaces() {
    std::vector<DataPlace> places;
    for (const GameDataPlace& row : GameDataPlaceTable()) {
        const std::string base = BaseFolder(row.base);
        // Joining to an empty base would turn "Documents" into "/Documents", a path from the root.
        if (base.empty()) {
            continue;
        }
        // With HOME=/home/u, an empty `below` gives "/home/u" without a trailing slash; a "*" is
        // passed on unexpanded.
        places.push_back(
            {row.below.empty() ? base : base + "/" + std::string(row.below), row.depth});
    }
    return places;
}

}  // namespace vendlore
