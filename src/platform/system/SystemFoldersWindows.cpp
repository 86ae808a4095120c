// SPDX-License-Identifier: GPL-3.0-or-later

#include <QString>

#include <string>

#include "core/files/UserFolders.h"
#include "platform/system/Autostart.h"
#include "platform/system/SystemFolders.h"

// Windows keeps settings in the roaming profile (%APPDATA%) and what belongs to this machine,
// the log, the history and the single-instance lock, in the local one (%LOCALAPPDATA%). Both
// are the user's own, closed to other users.
namespace vendlore {

std::string LogBaseFolderFor(std::string_view home, std::string_view /*xdgStateHome*/) {
    return ProfileFolder(EnvironmentValue("LOCALAPPDATA"), home, "AppData/Local");
}

SettingsLocation AppearanceSettingsRule() {
    return SettingsLocation::ProfileFolder;
}

std::string AppearanceSettingsHome() {
    return ProfileFolder(EnvironmentValue("APPDATA"), EnvironmentValue("USERPROFILE"),
                         "AppData/Roaming");
}

QString PreferencesBaseFolder() {
    return QString::fromStdString(AppearanceSettingsHome());
}

std::string_view RuntimeFolder() {
    return {};  // the lock and the pipe's name go beside the log
}

QString AutostartPath(const QString& /*appId*/) {
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

}  // namespace vendlore
