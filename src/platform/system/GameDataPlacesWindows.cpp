// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/GameDataPlaces.h"

// Games keep their data in the user's application data folders (roaming, local and the
// low-integrity one) or among the user's documents.
namespace vendlore {
namespace {

constexpr GameDataPlace kPlaces[] = {
    {PlaceBase::AppData, "", 2},
    {PlaceBase::LocalAppData, "", 2},
    {PlaceBase::UserProfile, "AppData/LocalLow", 2},
    {PlaceBase::UserProfile, "Documents", 2},
    {PlaceBase::UserProfile, "Saved Games", 1},
    {PlaceBase::UserProfile, "", 1},
};

}  // namespace

std::span<const GameDataPlace> GameDataPlaceTable() {
    return kPlaces;
}

}  // namespace vendlore
