// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/GameDataPlaces.h"

// Native games keep their data in the XDG folders; Windows games run in a Wine prefix (the
// default one, one per game under ~/Games as Lutris makes them, or one per Steam game for
// Proton), where the data sits in the prefix user's AppData folders (Roaming, Local, LocalLow).
namespace vendlore {
namespace {

constexpr GameDataPlace kPlaces[] = {
    {PlaceBase::XdgConfig, "", 2},
    {PlaceBase::XdgData, "", 2},
    {PlaceBase::Home, "", 1},
    {PlaceBase::Home, ".wine/drive_c/users/*/AppData/*", 1},
    {PlaceBase::Home, "Games/*/drive_c/users/*/AppData/*", 1},
    {PlaceBase::XdgData, "Steam/steamapps/compatdata/*/pfx/drive_c/users/*/AppData/*", 1},
    {PlaceBase::Home, ".steam/steam/steamapps/compatdata/*/pfx/drive_c/users/*/AppData/*", 1},
    {PlaceBase::Home,
     ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/*/pfx/drive_c/"
     "users/*/AppData/*",
     1},
    {PlaceBase::XdgData, "bottles/bottles/*/drive_c/users/*/AppData/*", 1},
};

}  // namespace

std::span<const GameDataPlace> GameDataPlaceTable() {
    return kPlaces;
}

}  // namespace vendlore
