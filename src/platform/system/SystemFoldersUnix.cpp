// SPDX-License-Identifier: GPL-3.0-or-later

#include <QStandardPaths>

#include "core/files/UserFolders.h"
#include "platform/system/Autostart.h"
#include "platform/system/SystemFolders.h"

// What Linux and macOS share: the home folder, Qt's config location, the XDG runtime folder and
// the autostart entry's place.
namespace vendlore {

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
