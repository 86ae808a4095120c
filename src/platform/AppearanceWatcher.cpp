#include "platform/AppearanceWatcher.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <utility>

#include "core/appearance/Settings.h"
#include "core/appearance/SettingsSchema.h"
#include "core/files/LocalFile.h"
#include "platform/ErrorLog.h"
#include "platform/Theme.h"

namespace vendlore {
namespace {

// A truncating write is reported before its content lands; wait for the writes to settle.
constexpr int kSettleMs = 50;

}  // namespace

Status ApplyAppearanceFile(const std::string& path) {
    const Result<FileContent> content = ReadWholeFile(path);
    if (!content) {
        return content.error();
    }
    SettingsSchema record;
    if (Status error = DecodeSettingsSchema(content->view(), record)) {
        return error;
    }
    ApplyAppearance(record.ThemeName, record.PrimaryColor);
    ApplyScale(record.Scale);
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->update();
    }
    return std::nullopt;
}

AppearanceWatcher::AppearanceWatcher(std::string settingsPath, QObject* parent)
    : QObject(parent),
      path_(std::move(settingsPath)),
      file_(QString::fromStdString(path_)),
      folder_(QFileInfo(file_).absolutePath()) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &AppearanceWatcher::OnSettled);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_,
            qOverload<>(&QTimer::start));
    if (Status error = MakeFolders(folder_.toStdString())) {
        LogToolkitError("Settings folder cannot be watched", error);
    }
    Watch();
}

void AppearanceWatcher::Watch() {
    // The folder sees the file made or replaced by a rename; the file sees writes in place.
    // A replaced file drops out of the watch list, so it is added again after every event.
    if (!watcher_.directories().contains(folder_) && QFileInfo(folder_).isDir()) {
        watcher_.addPath(folder_);
    }
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) {
        watcher_.addPath(file_);
    }
}

void AppearanceWatcher::OnSettled() {
    Watch();
    emit reloaded(!ApplyNow());
}

}  // namespace vendlore
