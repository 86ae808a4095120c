// SPDX-License-Identifier: GPL-3.0-or-later

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/files/Folders.h"
#include "core/files/ReplacementFile.h"
#include "platform/files/PathText.h"
#include "platform/system/Autostart.h"
#include "platform/system/SystemFolders.h"

// The free desktops (and macOS here): a desktop entry in the autostart folder.
namespace vendlore {
namespace {

// Turns starting with the desktop session on and off through the presence of one file.
// ForThisClient gathers the path and the program to run, and SetAutostart builds the entry from
// them and writes it, or deletes it. AutostartEnabled looks only at whether the file exists, not
// at what it holds.
constexpr char kProgramName[] = "vendlore";

}  // namespace

AutostartFile AutostartFile::ForThisClient(const QString& appId) {
    const QString bareName = QString::fromLatin1(kProgramName);
    // findExecutable() returns an empty string when the name is not on PATH, and AutostartProgram
    // then falls back to the running program's absolute path.
    return {AutostartPath(appId),
            AutostartProgram(QCoreApplication::applicationFilePath(),
                             QStandardPaths::findExecutable(bareName), bareName),
            appId};
}

bool AutostartEnabled(const AutostartFile& file) {
    return QFileInfo::exists(file.path);
}

Status SetAutostart(const AutostartFile& file, bool enabled) {
    const std::string path = file.path.toStdString();
    if (!enabled) {
        QFile entry(file.path);
        // A failed remove() is an error only if the file is still there, so switching off twice
        // succeeds.
        if (!entry.remove() && QFileInfo(file.path).exists()) {
            return Error{"cannot remove " + path + ": " + entry.errorString().toStdString()};
        }
        return std::nullopt;
    }
    // Built before anything is touched on disk: a program path with a control character fails
    // here, with no folder made and an existing entry unchanged.
    const Result<QByteArray> entry = AutostartEntry(file.program, file.appId);
    if (!entry) {
        return entry.error();
    }
    const QString folder = QFileInfo(file.path).absolutePath();
    if (Status made = MakeFolders(ToCorePath(folder))) {
        return made;
    }
    // A link planted at the entry's place is replaced, never written through.
    return ReplaceFileContent(
        ToCorePath(file.path),
        std::string_view(entry->constData(), static_cast<size_t>(entry->size())),
        {.keepMode = true});
}

}  // namespace vendlore
