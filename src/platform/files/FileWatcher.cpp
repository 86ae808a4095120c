#include "platform/files/FileWatcher.h"

#include <QFileInfo>

namespace vendlore {

FileWatcher::FileWatcher(const QString& path, QObject* parent, int settleMs)
    : QObject(parent), file_(path), folder_(QFileInfo(path).absolutePath()) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &FileWatcher::OnSettled);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_,
            qOverload<>(&QTimer::start));
    Watch();
}

void FileWatcher::Watch() {
    // The folder sees the file made or replaced by a rename; the file sees writes in place.
    // A replaced file drops out of the watch list, so it is added again after every event.
    if (!watcher_.directories().contains(folder_) && QFileInfo(folder_).isDir()) {
        watcher_.addPath(folder_);
    }
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) {
        watcher_.addPath(file_);
    }
}

void FileWatcher::OnSettled() {
    Watch();
    emit settled();
}

}  // namespace vendlore
