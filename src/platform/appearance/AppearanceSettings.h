// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "core/appearance/Settings.h"

namespace vendlore {

// The toolkit's own configuration folder, the last folder before settings.json.
inline constexpr std::string_view kAppearanceFolderName = "vendlore-appearance";

enum class SettingsLocation {
    XdgConfig,       // $XDG_CONFIG_HOME (when absolute), else $HOME/.config
    MacPreferences,  // $HOME/Library/Preferences
    ProfileFolder,   // the home given is the folder itself (Windows' %APPDATA%)
};

// Where settings.json lives under `rule`, given the values of HOME and XDG_CONFIG_HOME. An
// empty home makes the path relative to the working directory.
std::string AppearanceSettingsPathFor(SettingsLocation rule, std::string_view home,
                                      std::string_view xdgConfigHome);

// This system's settings.json; the editor and the appearance watcher share it.
std::string AppearanceSettingsPath();

// An editor's state loaded from AppearanceSettingsPath(); failures go to the toolkit's error log.
Settings NewSettings();

}  // namespace vendlore
