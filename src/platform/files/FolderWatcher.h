#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "core/Error.h"

class QSocketNotifier;

namespace vendlore {

class FolderPoller;

struct FolderWatcherOptions {
    // Where the kernel refuses a watch, and on systems without inotify: how often the folder's
    // listing is read.
    std::chrono::milliseconds pollInterval{std::chrono::seconds(30)};
    // Opens an inotify instance (inotify_init1 with these flags); empty: the system's own. Tests
    // put the kernel's limits in its way.
    std::function<int(int flags)> openInotify{};
    // The clock unclosed() stamps writes with; tests move it on by hand.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// Watches one folder for entries whose name ends in a given suffix that appear, are renamed in,
// or change in place (written, closed after writing, attributes changed).
//
// On Linux the kernel's inotify queue is read when it has events, so an idle folder costs no
// wake-ups; there it also tells which entries were written to and not closed since. While the
// folder is missing, its nearest existing parent is watched, so that it is watched again as
// soon as it is made. Where the kernel refuses a watch (its limits reached), and on other
// systems, the folder's listing is read every `options.pollInterval` instead, and only appearances
// and changes of size or modification time are seen. GUI thread, or any thread with an event loop.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    explicit FolderWatcher(QString suffix, FolderWatcherOptions options = {},
                           QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Watches `folder` in place of any folder before. The error says why the folder itself is
    // not watched (missing, not a folder, no permission); when it is only missing, it is waited
    // for, and appeared() follows once it is there.
    Status Watch(const QString& folder);
    void Stop();

    // The folder itself is watched.
    bool watching() const;
    // Its listing is read in turn, for the kernel refused a watch (or the system has none).
    bool polling() const { return poller_ != nullptr; }
    const QString& folder() const { return folder_; }

    // Matching entries written to and not closed since, with the time of their last event.
    // Only inotify tells; an entry removed or renamed away leaves.
    const std::map<QString, Clock::time_point>& unclosed() const { return unclosed_; }

signals:
    // One or more matching entries changed; one signal for all the events read at once.
    void changed();
    // The folder was removed, moved away or unmounted; it is waited for now.
    void lost();
    // The folder, missing before, is there and watched.
    void appeared();

private:
    enum class State { Off, Watched, Awaited, Polled, PolledMissing };

    void readEvents();
    // Watches the folder, or when it is missing its nearest existing parent.
    Status follow();
    // In place of inotify, after the kernel refused it `reason`.
    Status startPolling(const std::string& reason);
    void removeWatch();
    void closeInotify();

    QString suffix_;
    FolderWatcherOptions options_;
    QString folder_;
    State state_ = State::Off;
    int fd_ = -1;
    int wd_ = -1;      // the one watch: on the folder, or on the parent while it is awaited
    QString awaited_;  // while awaited: the name in the watched parent that leads to it
    QSocketNotifier* notifier_ = nullptr;  // a child: it may go while it calls readEvents
    std::unique_ptr<FolderPoller> poller_;
    std::map<QString, Clock::time_point> unclosed_;
};

}  // namespace vendlore
