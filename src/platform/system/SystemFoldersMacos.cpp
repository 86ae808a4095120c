// SPDX-License-Identifier: GPL-3.0-or-later

#include <QStandardPaths>

#include "core/files/UserFolders.h"
#include "platform/system/Autostart.h"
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

std::string AppearanceSettingsHome() {
    return std::string(EnvironmentValue("HOME"));
}

QString PreferencesBaseFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

std::string_view RuntimeFolder() {
    return EnvironmentValue("XDG_RUNTIME_DIR");
}

QString AutostartPath(const QString& appId) {
    return AutostartPathFor(EnvironmentValue("HOME"), EnvironmentValue("XDG_CONFIG_HOME"), appId);
}

}  // namespace vendlore
