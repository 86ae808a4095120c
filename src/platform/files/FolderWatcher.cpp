// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/files/FolderWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/files/FileSystem.h"
#include "core/log/LineLogger.h"
#include "platform/files/FolderChangeNotes.h"
#include "platform/files/FolderPoller.h"
#include "platform/files/PathText.h"

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace vendlore {
namespace {

Error CannotWatch(const QString& folder, int error) {
    return Error{"cannot watch " + ToCorePath(folder) + ": " + std::strerror(error)};
}

// Why `folder` is not there to watch, from a look at it; nothing when it is a folder.
Status LookAt(const QString& folder) {
    FileFacts facts;
    if (const int error = FactsOf(ToCorePath(folder), facts)) {
        return CannotWatch(folder, error);
    }
    if (facts.kind != FileKind::Folder) {
        return CannotWatch(folder, ENOTDIR);
    }
    return std::nullopt;
}

std::string IntervalText(std::chrono::milliseconds interval) {
    if (interval.count() % 1000 == 0) {
        return std::to_string(interval.count() / 1000) + " s";
    }
    return std::to_string(interval.count()) + " ms";
}

}  // namespace

FolderWatcher::FolderWatcher(EntryFilter entries, FolderWatcherOptions options, QObject* parent)
    : QObject(parent), entries_(std::move(entries)), options_(std::move(options)) {
    if (options_.settle > std::chrono::milliseconds::zero()) {
        settle_ = options_.timers();
        settle_->OnFired([this] { emit changed(); });
    }
}

FolderWatcherOptions FolderWatcher::FileOptions() {
    return {.settle = kFileSettle, .reportRemovals = true};
}

FolderWatcher* FolderWatcher::ForFile(const QString& path, QObject* parent,
                                      FolderWatcherOptions options) {
    const QFileInfo file(path);
    auto* watcher = new FolderWatcher(EntryFilter::Named(ToCorePath(file.fileName())),
                                      std::move(options), parent);
    (void)watcher->Watch(file.absolutePath());
    return watcher;
}

FolderWatcher::~FolderWatcher() {
    Stop();
}

bool FolderWatcher::watching() const {
    return state_ == State::Watched || state_ == State::Polled;
}

void FolderWatcher::Stop() {
    if (settle_) {
        settle_->Stop();
    }
    closeInotify();
    changeNotes_.reset();
    poller_.reset();
    unclosed_.clear();
    awaited_.clear();
    state_ = State::Off;
}

void FolderWatcher::closeInotify() {
    if (notifier_ != nullptr) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
#if defined(__linux__)
    if (fd_ >= 0) {
        ::close(fd_);  // drops the watch with it
        fd_ = -1;
    }
#endif
    wd_ = -1;
    entryWd_ = -1;
}

void FolderWatcher::noteChange() {
    if (settle_) {
        settle_->Start(options_.settle);  // anew: the burst goes on
    } else {
        emit changed();
    }
}

Status FolderWatcher::startPolling(const std::string& reason) {
    closeInotify();
    const Status missing = LookAt(folder_);
    state_ = missing ? State::PolledMissing : State::Polled;
    FolderPoller::Events events;
    events.changed = [this] { noteChange(); };
    events.lost = [this] {
        state_ = State::PolledMissing;
        changeNotes_.reset();
        if (options_.reportRemovals) {
            noteChange();
        }
        emit lost();
    };
    events.appeared = [this] {
        state_ = State::Polled;
        followChangeNotes();
        emit appeared();
        if (options_.reportRemovals) {
            noteChange();
        }
    };
    events.looked = [this] { emit looked(); };
    const std::string path = ToCorePath(folder_);
    poller_ = std::make_unique<FolderPoller>(
        FolderPoller::Watched{path, entries_, options_.reportRemovals}, options_.pollInterval,
        !missing, std::move(events));
    if (!missing) {
        followChangeNotes();
    }
    if (!reason.empty()) {
        LogLine("Watching", path, "by reading it every", IntervalText(options_.pollInterval) + ":",
                "the system refused a watch:", reason);
    }
    return missing;
}

void FolderWatcher::followChangeNotes() {
    changeNotes_ = FolderChangeNotes::Open(folder_, [this] {
        if (poller_) {
            poller_->LookNow();
        }
    });
}

#if defined(__linux__)

namespace {

// In-place rewrites show as IN_MODIFY/IN_CLOSE_WRITE; QFileSystemWatcher's folder watch would
// miss them, which is why the queue is read directly.
constexpr uint32_t kEntryEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
// An entry that goes is no longer being written; that alone is no change to report.
constexpr uint32_t kEntryGone = IN_DELETE | IN_MOVED_FROM;
constexpr uint32_t kWatchedGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// The one entry named alone, watched itself: what a link's target goes through.
constexpr uint32_t kEntrySelf =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A path has few components; only a folder made and removed over and over could go on longer.
constexpr int kMostRounds = 64;

bool IsFolder(const QString& path) {
    FileFacts facts;
    return FactsOf(ToCorePath(path), facts) == 0 && facts.kind == FileKind::Folder;
}

// The kernel's limits (inotify instances or watches, open files, its memory), not the folder.
bool KernelRefused(int error) {
    return error == EMFILE || error == ENFILE || error == ENOSPC || error == ENOMEM;
}

}  // namespace

Status FolderWatcher::Watch(const QString& folder) {
    Stop();
    folder_ = folder;
    constexpr int kFlags = IN_NONBLOCK | IN_CLOEXEC;
    fd_ = options_.openInotify ? options_.openInotify(kFlags) : ::inotify_init1(kFlags);
    if (fd_ < 0) {
        const int error = errno;
        if (KernelRefused(error)) {
            return startPolling(std::strerror(error));
        }
        return Error{std::string("cannot watch folders: ") + std::strerror(error)};
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    Status followed = follow();
    watchEntry();
    return followed;
}

void FolderWatcher::removeWatch() {
    // Each fails harmlessly for a watch the kernel dropped.
    if (entryWd_ >= 0) {
        ::inotify_rm_watch(fd_, entryWd_);
        entryWd_ = -1;
    }
    if (wd_ >= 0) {
        ::inotify_rm_watch(fd_, wd_);
        wd_ = -1;
    }
}

void FolderWatcher::watchEntry() {
    if (!entries_.wholeName) {
        return;
    }
    int wd = -1;
    if (state_ == State::Watched) {
        const std::string path = ToCorePath(folder_) + '/' + entries_.text;
        // Added to, never in place of, what a watch on the same file has: a link back to the
        // folder must not change the folder's watch.
        wd = ::inotify_add_watch(fd_, path.c_str(), kEntrySelf | IN_MASK_ADD);
        if (wd == wd_) {
            wd = -1;  // the folder's own watch sees it
        }
    }
    // A replaced entry is another file: its watch goes, the new one's comes.
    if (wd != entryWd_ && entryWd_ >= 0) {
        ::inotify_rm_watch(fd_, entryWd_);
    }
    entryWd_ = wd;
}

Status FolderWatcher::follow() {
    const std::string path = ToCorePath(folder_);
    for (int round = 0; round < kMostRounds; ++round) {
        removeWatch();
        wd_ = ::inotify_add_watch(fd_, path.c_str(),
                                  kEntryEvents | kEntryGone | kWatchedGone | IN_ONLYDIR);
        if (wd_ >= 0) {
            state_ = State::Watched;
            awaited_.clear();
            return std::nullopt;
        }
        int error = errno;
        if (KernelRefused(error)) {
            return startPolling(std::strerror(error));
        }
        if (error != ENOENT) {
            Stop();
            return CannotWatch(folder_, error);
        }
        // Missing: wait in the nearest folder there is for the next step towards it.
        QString step = QDir::cleanPath(folder_);
        QString parent = QFileInfo(step).path();
        while (!IsFolder(parent) && QFileInfo(parent).path() != parent) {
            step = parent;
            parent = QFileInfo(parent).path();
        }
        wd_ = ::inotify_add_watch(fd_, ToCorePath(parent).c_str(),
                                  IN_CREATE | IN_MOVED_TO | kWatchedGone | IN_ONLYDIR);
        if (wd_ < 0) {
            error = errno;
            if (KernelRefused(error)) {
                return startPolling(std::strerror(error));
            }
            Stop();
            return CannotWatch(folder_, ENOENT);
        }
        state_ = State::Awaited;
        awaited_ = QFileInfo(step).fileName();
        if (!QFileInfo::exists(step)) {
            break;
        }
        // Made meanwhile: look again from the folder down.
    }
    return CannotWatch(folder_, ENOENT);
}

void FolderWatcher::readEvents() {
    const bool wasAwaited = state_ == State::Awaited;
    report(readQueue(), wasAwaited);
}

FolderWatcher::EventsRead FolderWatcher::readQueue() {
    alignas(inotify_event) char buffer[16 * 1024];
    const bool awaited = state_ == State::Awaited;
    const Clock::time_point now = options_.now();
    EventsRead read;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EAGAIN: all read
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            takeEvent(*event, awaited, now, read);
        }
    }
    return read;
}

void FolderWatcher::takeEvent(const inotify_event& event, bool awaited, Clock::time_point now,
                              EventsRead& read) {
    const uint32_t mask = event.mask;
    if ((mask & IN_Q_OVERFLOW) != 0) {
        // Names were lost: assume one of ours was among them.
        (awaited ? read.lookAgain : read.matched) = true;
        return;
    }
    if (entryWd_ >= 0 && event.wd == entryWd_) {
        read.matched = true;  // the named entry itself (or its link's target) changed or went
        return;
    }
    if (event.wd != wd_) {
        return;  // left from a watch given up
    }
    const QByteArray name = event.len > 0 ? QByteArray(event.name) : QByteArray();
    if (awaited) {
        read.lookAgain = read.lookAgain || (mask & kWatchedGone) != 0 ||
                         name.toStdString() == ToCorePath(awaited_);
        return;
    }
    if ((mask & kWatchedGone) != 0) {
        read.gone = true;
        return;
    }
    if (!entries_.matches(std::string_view(name.constData(), static_cast<size_t>(name.size())))) {
        return;
    }
    if (options_.trackUnclosed) {
        noteWriter(FromCorePath(name.toStdString()), mask, now);
    }
    const uint32_t reported = kEntryEvents | (options_.reportRemovals ? kEntryGone : 0U);
    read.matched = read.matched || (mask & reported) != 0;
}

void FolderWatcher::noteWriter(const QString& entry, uint32_t mask, Clock::time_point now) {
    if ((mask & (IN_CLOSE_WRITE | IN_MOVED_TO | kEntryGone)) != 0) {
        unclosed_.erase(entry);
    } else if ((mask & (IN_MODIFY | IN_CREATE)) != 0 && (mask & IN_ISDIR) == 0) {
        unclosed_[entry] = now;  // a writer holds it open
    }
}

void FolderWatcher::report(const EventsRead& read, bool wasAwaited) {
    if (read.gone) {
        unclosed_.clear();
    }
    if (read.gone || read.lookAgain) {
        follow();  // the folder, when it is there again, or the nearest parent
    }
    watchEntry();  // again: a replaced entry is another file
    const bool appearedNow = (read.gone || wasAwaited) && state_ == State::Watched;
    if (read.matched || (options_.reportRemovals && (read.gone || appearedNow))) {
        noteChange();
    }
    if (read.gone) {
        emit lost();
    }
    if (appearedNow) {
        emit appeared();
    }
}

#else

Status FolderWatcher::Watch(const QString& folder) {
    Stop();
    folder_ = folder;
    return startPolling({});  // the listing, with no kernel notes to be had
}

void FolderWatcher::removeWatch() {}

void FolderWatcher::watchEntry() {}

Status FolderWatcher::follow() {
    return std::nullopt;
}

void FolderWatcher::readEvents() {}

#endif

}  // namespace vendlore
