// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/UserFolders.h"
#include "platform/system/SystemFolders.h"

// macOS keeps logs and preferences under ~/Library; the runtime folder and the autostart entry
// still follow the XDG rules.
namespace vendlore {

std::string LogBaseFolderFor(std::string_view home, std::string_view /*xdgStateHome*/) {
    return UnderHome(home, "Library/Logs");
}

SettingsLocation AppearanceSettingsRule() {
    return SettingsLocation::MacPreferences;
}

}  // namespace vendlore
