// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace vendlore {

// Where the client's log file lives for `appId`: "$XDG_STATE_HOME/vendlore/<appId>/vendlore.log",
// with $HOME/.local/state when XDG_STATE_HOME is unset or relative; on macOS
// "$HOME/Library/Logs/vendlore/<appId>/vendlore.log".
std::string LogFilePathFor(std::string_view home, std::string_view xdgStateHome,
                           std::string_view appId);

// This system's log file for the build's application identifier.
std::string LogFilePath();

// From now on the line logger writes to the log file at `path` as well. A log that cannot be
// opened stops nothing: one line on standard error says why, and the lines go there alone.
void StartLogFile(const std::string& path = LogFilePath());

}  // namespace vendlore
