#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace vendlore {

// Reports changes to one file: made, replaced by a rename, rewritten in place or removed. GUI
// thread, or any thread with an event loop; settled() comes on the thread that made the object.
class FileWatcher : public QObject {
    Q_OBJECT

public:
    // A truncating write is reported before its content lands; a burst of events is reported
    // once, after this long without a further event.
    static constexpr int kSettleMs = 50;

    // The folder must exist by now to be watched; the file may come later.
    explicit FileWatcher(const QString& path, QObject* parent = nullptr, int settleMs = kSettleMs);

    const QString& path() const { return file_; }

signals:
    // The file may have changed, and the writes around it have settled.
    void settled();

private:
    void Watch();
    void OnSettled();

    QString file_;
    QString folder_;
    QFileSystemWatcher watcher_{this};
    QTimer settle_{this};
};

}  // namespace vendlore
