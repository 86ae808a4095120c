// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "platform/appearance/AppearanceSettings.h"

namespace vendlore {

// The places that differ per operating system. Each system has one file of its own
// (SystemFolders<System>.cpp, picked in CMake); a new system is a new file.

// The folder that holds the client's log folders, given the values of HOME and XDG_STATE_HOME.
std::string LogBaseFolderFor(std::string_view home, std::string_view xdgStateHome);

// The rule that places the appearance settings file, and the home folder it is given.
SettingsLocation AppearanceSettingsRule();
std::string AppearanceSettingsHome();

// The folder under which the preferences file lives ("<folder>/vendlore/<appId>/...").
QString PreferencesBaseFolder();

// The per-user folder for the single-instance lock and socket; empty when the system names none.
std::string_view RuntimeFolder();

// Where the entry that starts the client with the desktop session goes for `appId`.
QString AutostartPath(const QString& appId);

}  // namespace vendlore
