// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/UserFolders.h"
#include "platform/system/SystemFolders.h"

// The XDG base directory rules (Linux and the other free desktops).
namespace vendlore {

std::string LogBaseFolderFor(std::string_view home, std::string_view xdgStateHome) {
    return XdgBaseFolder(home, xdgStateHome, ".local/state");
}

SettingsLocation AppearanceSettingsRule() {
    return SettingsLocation::XdgConfig;
}

}  // namespace vendlore
