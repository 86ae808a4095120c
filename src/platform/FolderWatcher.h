#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "core/Error.h"

class QSocketNotifier;
class QFileSystemWatcher;

namespace vendlore {

// Watches one folder for entries whose name ends in a given suffix that appear, are renamed in,
// or change in place (written, closed after writing, attributes changed). No polling: on Linux
// the kernel's inotify queue is read when it has events, so an idle folder costs no wake-ups.
// GUI thread, or any thread with an event loop.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QString suffix, QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Watches `folder` in place of any folder before; the error says why it cannot be watched
    // (missing, not a folder, no permission), and nothing is watched then.
    Status Watch(const QString& folder);
    void Stop();

    bool watching() const;
    const QString& folder() const { return folder_; }

signals:
    // One or more matching entries changed; one signal for all the events read at once.
    void changed();
    // The folder was removed, moved away or unmounted; nothing is watched any more.
    void lost();

private:
    void readEvents();

    QString suffix_;
    QString folder_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QFileSystemWatcher> fallback_;  // systems without inotify
};

}  // namespace vendlore
