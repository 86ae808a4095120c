// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace vendlore {

// Where the sales history of `appId` lives: "$XDG_DATA_HOME/vendlore/<appId>/history.sqlite3",
// with $HOME/.local/share when XDG_DATA_HOME is unset or relative; on macOS
// "$HOME/Library/Application Support/vendlore/<appId>/history.sqlite3"; on Windows under
// %LOCALAPPDATA%.
std::string HistoryPathFor(std::string_view home, std::string_view xdgDataHome,
                           std::string_view appId);

// The same, from this process's environment.
std::string HistoryPath(std::string_view appId);

}  // namespace vendlore
