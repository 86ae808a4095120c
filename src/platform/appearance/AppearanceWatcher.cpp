// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/appearance/AppearanceWatcher.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <utility>

#include "core/appearance/SettingsSchema.h"
#include "core/files/Folders.h"
#include "core/files/LocalFile.h"
#include "core/log/LineLogger.h"
#include "platform/appearance/Theme.h"
#include "platform/files/FolderWatcher.h"
#include "platform/log/ErrorLog.h"

namespace vendlore {

// Reading and decoding are finished before the first Apply call, so an error return leaves the
// running look untouched.
Status ApplyAppearanceFile(const std::string& path) {
    const Result<FileContent> content = ReadRegularFile(path);
    if (!content) {
        return content.error();
    }
    // A file of nothing but blanks and line breaks gets its own message instead of a decoding
    // error.
    if (content->view().find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return Error{"the file is empty"};
    }
    SettingsSchema record;
    if (Status error = DecodeSettingsSchema(content->view(), record)) {
        return error;
    }
    ApplyAppearance(record.ThemeName, record.PrimaryColor);
    ApplyScale(record.Scale);
    // update() only schedules a repaint, so the widgets are painted later from the event loop.
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->update();
    }
    return std::nullopt;
}

AppearanceWatcher::AppearanceWatcher(std::string settingsPath, QObject* parent)
    : QObject(parent), path_(std::move(settingsPath)) {
    const QString file = QString::fromStdString(path_);
    // The folder is made first so that it can be watched before any settings were saved. A failure
    // is logged and the watcher is created all the same.
    if (Status error = MakeFolders(QFileInfo(file).absolutePath().toStdString())) {
        LogToolkitError("Settings folder cannot be watched", error);
    }
    watcher_ = FolderWatcher::ForFile(file, this);
    // An empty Status means success, so the negation turns it into applied = true.
    connect(watcher_, &FolderWatcher::changed, this, [this] { emit reloaded(!ApplyNow()); });
}

Status AppearanceWatcher::ApplyNow() {
    Status error = ApplyAppearanceFile(path_);
    // A missing file is the normal case before the first save, and a removal is no refusal.
    if (error && QFileInfo::exists(QString::fromStdString(path_))) {
        LogLine("Appearance settings not applied:", path_ + ":", error->text);
    }
    // The error is returned for a missing file too, although nothing was logged.
    return error;
}

}  // namespace vendlore
