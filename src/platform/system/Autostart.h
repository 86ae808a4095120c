// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// The desktop entry that starts the client in the background when the user's desktop session
// starts, and the program it runs. On Windows the entry is the value "Vendlore" under the Run
// key that `path` names.
struct AutostartFile {
    QString path;     // "<config folder>/autostart/<application id>.desktop", or the Run key
    QString program;  // a bare name looked up on PATH, or an absolute path
    QString appId;    // names the entry's icon

    // This system's file for `appId`, running the program that runs now.
    static AutostartFile ForThisClient(const QString& appId);
};

// "$XDG_CONFIG_HOME/autostart/<appId>.desktop", with $HOME/.config when XDG_CONFIG_HOME is unset
// or relative.
QString AutostartPathFor(std::string_view home, std::string_view xdgConfigHome,
                         const QString& appId);

// What the entry runs: the bare name when the program found under that name on PATH is the one
// running (an installed client: the entry keeps working across upgrades, like the menu's), else
// the running program's absolute path (a client run from a build folder has no other name).
QString AutostartProgram(const QString& running, const QString& foundOnPath,
                         const QString& bareName);

// The entry's bytes; an error when the program's path cannot be written in an Exec line.
Result<QByteArray> AutostartEntry(const QString& program, const QString& appId);

// The Run key value on Windows: the program's quoted path, then the background switch.
QString AutostartCommand(const QString& program);

// Whether the file (the value) is there, as the desktop session sees it at its next start.
bool AutostartEnabled(const AutostartFile& file);

// Writes the entry (atomically, its folder made when missing) or removes it; on Windows the
// value.
Status SetAutostart(const AutostartFile& file, bool enabled);

}  // namespace vendlore
