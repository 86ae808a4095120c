// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/GameDataPlaces.h"

// Games keep their data under ~/Library; Windows games run in a Wine prefix or a CrossOver
// bottle, where the data sits in the prefix user's AppData folders.
namespace vendlore {
namespace {

constexpr GameDataPlace kPlaces[] = {
    {PlaceBase::Home, "Library/Application Support", 2},
    {PlaceBase::Home, "Library/Preferences", 1},
    {PlaceBase::Home, "Library/Containers/*/Data/Library/Application Support", 1},
    {PlaceBase::Home, "", 1},
    {PlaceBase::Home, ".wine/drive_c/users/*/AppData/*", 1},
    {PlaceBase::Home, "Library/Application Support/CrossOver/Bottles/*/drive_c/users/*/AppData/*",
     1},
};

}  // namespace

std::span<const GameDataPlace> GameDataPlaceTable() {
    return kPlaces;
}

}  // namespace vendlore
