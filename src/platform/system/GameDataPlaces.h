// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/upload/DataPathSearch.h"

namespace vendlore {

// The folders a place is named from; each is read from this process's environment.
enum class PlaceBase {
    Home,          // HOME
    XdgConfig,     // XDG_CONFIG_HOME, else ~/.config
    XdgData,       // XDG_DATA_HOME, else ~/.local/share
    AppData,       // APPDATA
    LocalAppData,  // LOCALAPPDATA
    UserProfile,   // USERPROFILE
};

struct GameDataPlace {
    PlaceBase base;
    std::string_view below;  // "/"-separated, may hold "*" (see DataPlace)
    int depth;
};

// Where games keep their data on this system: one table per system (GameDataPlaces<System>.cpp,
// picked in CMake), in the order their finds are offered.
std::span<const GameDataPlace> GameDataPlaceTable();

// The table's places in this process's environment; a place whose base is not set is left out.
std::vector<DataPlace> GameDataPlaces();

}  // namespace vendlore
