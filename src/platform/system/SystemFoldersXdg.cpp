// SPDX-License-Identifier: GPL-3.0-or-later

#include <QStandardPaths>

#include "core/files/UserFolders.h"
#include "platform/system/Autostart.h"
#include "platform/system/SystemFolders.h"

// The XDG base directory rules (Linux and the other free desktops).
namespace vendlore {

std::string LogBaseFolderFor(std::string_view home, std::string_view xdgStateHome) {
    return XdgBaseFolder(home, xdgStateHome, ".local/state");
}

SettingsLocation AppearanceSettingsRule() {
    return SettingsLocation::XdgConfig;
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
