// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace vendlore {

// This process's environment variable `name`, empty when it is not set; UTF-8 on every system
// (the file layer's paths are). One file per system: system/Environment<System>.cpp.
std::string_view EnvironmentValue(const char* name);

// `rest` below the home folder; an empty home leaves it relative to the working folder.
std::string UnderHome(std::string_view home, std::string_view rest);

// A Windows profile folder: `value` (from %APPDATA%, %LOCALAPPDATA%, ...) with "/" for every
// "\", or when it is empty `underHome` below the home folder; without trailing slashes.
std::string ProfileFolder(std::string_view value, std::string_view home,
                          std::string_view underHome);

// An XDG base folder: `xdgValue` (from XDG_CONFIG_HOME, XDG_DATA_HOME, ...) when it is absolute,
// since the XDG rules ignore a relative one, else `underHome` (".config", ".local/share", ...)
// below the home folder. Without trailing slashes, so that "/name" can follow.
std::string XdgBaseFolder(std::string_view home, std::string_view xdgValue,
                          std::string_view underHome);

}  // namespace vendlore
