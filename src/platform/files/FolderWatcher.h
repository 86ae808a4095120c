// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "core/Error.h"
#include "platform/desktop/OneShotTimer.h"
#include "platform/files/EntryFilter.h"

class QSocketNotifier;
struct inotify_event;

namespace vendlore {

class FolderChangeNotes;
class FolderPoller;

struct FolderWatcherOptions {
    // A burst of events is reported by one changed(), once this long has passed without a
    // further one: a truncating write is seen before its content lands. Zero: each read of the
    // kernel's queue (or each look at the listing) is reported at once.
    std::chrono::milliseconds settle{0};
    // Matching entries that go (removed, renamed away, or gone with the folder) count as
    // changes too; and the folder's coming back does.
    bool reportRemovals = false;
    // Keep unclosed(): the matching entries written to and not closed since.
    bool trackUnclosed = false;
    // Where the kernel refuses a watch, and on systems without inotify: how often the folder's
    // listing is read.
    std::chrono::milliseconds pollInterval{std::chrono::seconds(30)};
    // Opens an inotify instance (inotify_init1 with these flags); empty: the system's own. Tests
    // put the kernel's limits in its way.
    std::function<int(int flags)> openInotify{};
    // The clock unclosed() stamps writes with; tests move it on by hand.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
    // Makes the settle timer; tests move its time on by hand.
    OneShotTimerSource timers = MakePreciseTimer;
};

// Watches one folder for entries that `entries` matches (a suffix, or one name) that appear, are
// renamed in, or change in place (written, closed after writing, attributes changed), and with
// `options.reportRemovals` that go. One entry named alone is also followed through a link.
//
// On Linux the kernel's inotify queue is read when it has events, so an idle folder costs no
// wake-ups; there it also tells which entries were written to and not closed since. While the
// folder is missing, its nearest existing parent is watched, so that it is watched again as
// soon as it is made. Where the kernel refuses a watch (its limits reached), and on other
// systems, the folder's listing is read every `options.pollInterval` instead, and only appearances
// and changes of size or modification time are seen; on Windows the system's change notes on
// the folder make it read at once. GUI thread, or any thread with an event
// loop; the signals come on the thread that made the watcher.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // A truncating write is seen before its content lands: a file read back on a change waits
    // this long after the last event.
    static constexpr std::chrono::milliseconds kFileSettle{50};

    explicit FolderWatcher(EntryFilter entries, FolderWatcherOptions options = {},
                           QObject* parent = nullptr);
    // Watches the one file at `path` as a settings file wants it: made, replaced by a rename,
    // rewritten in place (through a link too), attributes changed or removed, each burst told
    // by one changed() after `options.settle`. A missing folder is waited for; one that cannot
    // be watched at all leaves the file unwatched (making the folder will have said why).
    static FolderWatcher* ForFile(const QString& path, QObject* parent,
                                  FolderWatcherOptions options = FileOptions());
    // ForFile's own: kFileSettle, removals reported.
    static FolderWatcherOptions FileOptions();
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

    // With `options.trackUnclosed`: matching entries written to and not closed since, with the
    // time of their last event. Only inotify tells; an entry removed or renamed away leaves.
    const std::map<QString, Clock::time_point>& unclosed() const { return unclosed_; }

signals:
    // One or more matching entries changed; one signal for all the events read at once, or
    // for a burst that has settled.
    void changed();
    // The folder was removed, moved away or unmounted; it is waited for now.
    void lost();
    // The folder, missing before, is there and watched.
    void appeared();
    // While polling: the listing was read once more, and whatever it showed was reported.
    void looked();

private:
    enum class State { Off, Watched, Awaited, Polled, PolledMissing };
    // What one read of the kernel's queue found.
    struct EventsRead {
        bool matched = false;    // a matching entry changed
        bool gone = false;       // the folder went
        bool lookAgain = false;  // while awaited: the way to the folder may be there now
    };

    void readEvents();
    // Reads the queue until it is empty.
    EventsRead readQueue();
    void takeEvent(const inotify_event& event, bool awaited, Clock::time_point now,
                   EventsRead& read);
    void noteWriter(const QString& entry, uint32_t mask, Clock::time_point now);
    // Follows the folder after `read`, then tells what it found.
    void report(const EventsRead& read, bool wasAwaited);
    // A change to report, now or once it has settled.
    void noteChange();
    // With one entry named alone: watches it too, through a link if it is one.
    void watchEntry();
    // Watches the folder, or when it is missing its nearest existing parent.
    Status follow();
    // In place of inotify, after the kernel refused it `reason`.
    Status startPolling(const std::string& reason);
    // While polling: the system's change notes on the folder, where it has them, make the
    // poller look at once.
    void followChangeNotes();
    void removeWatch();
    void closeInotify();

    EntryFilter entries_;
    FolderWatcherOptions options_;
    QString folder_;
    State state_ = State::Off;
    int fd_ = -1;
    int wd_ = -1;       // on the folder, or on the parent while it is awaited
    int entryWd_ = -1;  // on the one entry named alone, while the folder is watched
    QString awaited_;   // while awaited: the name in the watched parent that leads to it
    QSocketNotifier* notifier_ = nullptr;  // a child: it may go while it calls readEvents
    std::unique_ptr<FolderChangeNotes> changeNotes_;  // while polling a folder that is there
    std::unique_ptr<FolderPoller> poller_;
    std::map<QString, Clock::time_point> unclosed_;
    std::unique_ptr<OneShotTimer> settle_;
};

}  // namespace vendlore
