#include "platform/files/FolderWatcher.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/log/LineLogger.h"
#include "platform/files/FolderPoller.h"

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace vendlore {
namespace {

Error CannotWatch(const QString& folder, int error) {
    return Error{"cannot watch " + QFile::encodeName(folder).toStdString() + ": " +
                 std::strerror(error)};
}

// Why `folder` is not there to watch, from a look at it; nothing when it is a folder.
Status LookAt(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        return CannotWatch(folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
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

FolderWatcher::FolderWatcher(QString suffix, FolderWatcherOptions options, QObject* parent)
    : QObject(parent), suffix_(std::move(suffix)), options_(std::move(options)) {}

FolderWatcher::~FolderWatcher() {
    Stop();
}

bool FolderWatcher::watching() const {
    return state_ == State::Watched || state_ == State::Polled;
}

void FolderWatcher::Stop() {
    closeInotify();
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
}

Status FolderWatcher::startPolling(const std::string& reason) {
    closeInotify();
    const Status missing = LookAt(folder_);
    state_ = missing ? State::PolledMissing : State::Polled;
    FolderPoller::Events events;
    events.changed = [this] { emit changed(); };
    events.lost = [this] {
        state_ = State::PolledMissing;
        emit lost();
    };
    events.appeared = [this] {
        state_ = State::Polled;
        emit appeared();
    };
    const QByteArray path = QFile::encodeName(folder_);
    poller_ =
        std::make_unique<FolderPoller>(path.toStdString(), QFile::encodeName(suffix_).toStdString(),
                                       options_.pollInterval, !missing, std::move(events));
    if (!reason.empty()) {
        LogLine("Watching", path.toStdString(), "by reading it every",
                IntervalText(options_.pollInterval) + ":", "the system refused a watch:", reason);
    }
    return missing;
}

#if defined(__linux__)

namespace {

// In-place rewrites show as IN_MODIFY/IN_CLOSE_WRITE; QFileSystemWatcher's folder watch would
// miss them, which is why the queue is read directly.
constexpr uint32_t kEntryEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
// An entry that goes is no longer being written; that alone is no change to report.
constexpr uint32_t kEntryGone = IN_DELETE | IN_MOVED_FROM;
constexpr uint32_t kWatchedGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// A path has few components; only a folder made and removed over and over could go on longer.
constexpr int kMostRounds = 64;

bool IsFolder(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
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
    return follow();
}

void FolderWatcher::removeWatch() {
    if (wd_ >= 0) {
        ::inotify_rm_watch(fd_, wd_);  // fails harmlessly for a watch the kernel dropped
        wd_ = -1;
    }
}

Status FolderWatcher::follow() {
    const QByteArray path = QFile::encodeName(folder_);
    for (int round = 0; round < kMostRounds; ++round) {
        removeWatch();
        wd_ = ::inotify_add_watch(fd_, path.constData(),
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
        wd_ = ::inotify_add_watch(fd_, QFile::encodeName(parent).constData(),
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
    alignas(inotify_event) char buffer[16 * 1024];
    const QByteArray suffix = QFile::encodeName(suffix_);
    const QByteArray awaited = QFile::encodeName(awaited_);
    const Clock::time_point now = options_.now();
    const bool wasAwaited = state_ == State::Awaited;
    bool matched = false;
    bool gone = false;
    bool lookAgain = false;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EAGAIN: all read
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const uint32_t mask = event->mask;
            if ((mask & IN_Q_OVERFLOW) != 0) {
                // Names were lost: assume one of ours was among them.
                (wasAwaited ? lookAgain : matched) = true;
                continue;
            }
            if (event->wd != wd_) {
                continue;  // left from a watch given up
            }
            const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
            if (wasAwaited) {
                lookAgain = lookAgain || (mask & kWatchedGone) != 0 || name == awaited;
                continue;
            }
            if ((mask & kWatchedGone) != 0) {
                gone = true;
                continue;
            }
            if (name.isEmpty() || !name.endsWith(suffix)) {
                continue;
            }
            const QString entry = QFile::decodeName(name);
            if ((mask & (IN_CLOSE_WRITE | IN_MOVED_TO | kEntryGone)) != 0) {
                unclosed_.erase(entry);
            } else if ((mask & (IN_MODIFY | IN_CREATE)) != 0 && (mask & IN_ISDIR) == 0) {
                unclosed_[entry] = now;  // a writer holds it open
            }
            matched = matched || (mask & kEntryEvents) != 0;
        }
    }
    if (gone) {
        unclosed_.clear();
    }
    if (gone || lookAgain) {
        follow();  // the folder, when it is there again, or the nearest parent
    }
    const bool appearedNow = (gone || wasAwaited) && state_ == State::Watched;
    if (matched) {
        emit changed();
    }
    if (gone) {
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

Status FolderWatcher::follow() {
    return std::nullopt;
}

void FolderWatcher::readEvents() {}

#endif

}  // namespace vendlore
