// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/appearance/AppearanceSettings.h"

#include "core/files/UserFolders.h"
#include "platform/log/ErrorLog.h"
#include "platform/system/SystemFolders.h"

namespace vendlore {

// Only the XDG rule looks at xdgConfigHome. With home "/base", ProfileFolder gives
// "/base/vendlore-appearance/settings.json", and MacPreferences puts "Library/Preferences" in
// between.
std::string AppearanceSettingsPathFor(SettingsLocation rule, std::string_view home,
                                      std::string_view xdgConfigHome) {
    const std::string rest = std::string(kAppearanceFolderName) + "/settings.json";
    if (rule == SettingsLocation::MacPreferences) {
        return UnderHome(home, "Library/Preferences/" + rest);
    }
    if (rule == SettingsLocation::ProfileFolder) {
        return UnderHome(home, rest);
    }
    return XdgBaseFolder(home, xdgConfigHome, ".config") + "/" + rest;
}

// Feeds this system's rule and environment to the function above, which takes both as arguments
// and so can work out any rule's path on any system.
std::string AppearanceSettingsPath() {
    return AppearanceSettingsPathFor(AppearanceSettingsRule(), AppearanceSettingsHome(),
                                     EnvironmentValue("XDG_CONFIG_HOME"));
}

Settings NewSettings() {
    // `where` is passed on so that the log gets the location reported with the failure, not that
    // of this lambda.
    return NewSettings(AppearanceSettingsPath(),
                       [](std::string_view reason, const Status& cause,
                          std::source_location where) { LogToolkitError(reason, cause, where); });
}

}  // namespace vendlore
