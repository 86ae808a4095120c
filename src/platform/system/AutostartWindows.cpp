// SPDX-License-Identifier: GPL-3.0-or-later

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include "platform/system/Autostart.h"
#include "platform/system/SystemFolders.h"

// Windows: a value under the user's Run key (AutostartPath) that Explorer runs at sign-in; no
// administrator rights needed, and the "Startup apps" settings list it.
namespace vendlore {
namespace {

constexpr char kValueName[] = "Vendlore";

}  // namespace

AutostartFile AutostartFile::ForThisClient(const QString& appId) {
    return {AutostartPath(appId), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
            appId};
}

bool AutostartEnabled(const AutostartFile& file) {
    const QSettings run(file.path, QSettings::NativeFormat);
    return run.contains(QString::fromLatin1(kValueName));
}

Status SetAutostart(const AutostartFile& file, bool enabled) {
    // A quote would end the quoted path early: the value would run something else.
    if (file.program.contains(u'"')) {
        return Error{"the program path " + file.program.toStdString() +
                     " holds a quote and cannot start with the desktop session"};
    }
    QSettings run(file.path, QSettings::NativeFormat);
    if (enabled) {
        run.setValue(QString::fromLatin1(kValueName), AutostartCommand(file.program));
    } else {
        run.remove(QString::fromLatin1(kValueName));
    }
    run.sync();
    if (run.status() != QSettings::NoError) {
        return Error{"cannot " + std::string(enabled ? "write" : "remove") + " the value " +
                     kValueName + " under " + file.path.toStdString()};
    }
    return std::nullopt;
}

}  // namespace vendlore
