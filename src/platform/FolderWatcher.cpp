#include "platform/FolderWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace vendlore {

FolderWatcher::FolderWatcher(QString suffix, QObject* parent)
    : QObject(parent), suffix_(std::move(suffix)) {}

FolderWatcher::~FolderWatcher() {
    Stop();
}

bool FolderWatcher::watching() const {
    return notifier_ != nullptr || fallback_ != nullptr;
}

void FolderWatcher::Stop() {
    notifier_.reset();
    fallback_.reset();
#if defined(__linux__)
    if (fd_ >= 0) {
        ::close(fd_);  // drops the watch with it
        fd_ = -1;
    }
#endif
}

#if defined(__linux__)

namespace {

// In-place rewrites show as IN_MODIFY/IN_CLOSE_WRITE; QFileSystemWatcher's folder watch would
// miss them, which is why the queue is read directly.
constexpr uint32_t kEntryEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

Status FolderWatcher::Watch(const QString& folder) {
    Stop();
    folder_ = folder;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        return Error{std::string("cannot watch folders: ") + std::strerror(errno)};
    }
    const QByteArray path = QFile::encodeName(folder);
    if (::inotify_add_watch(fd_, path.constData(),
                            kEntryEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        const int error = errno;
        Stop();
        return Error{"cannot watch " + path.toStdString() + ": " + std::strerror(error)};
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    return std::nullopt;
}

void FolderWatcher::readEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    const QByteArray suffix = QFile::encodeName(suffix_);
    bool matched = false;
    bool gone = false;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EAGAIN: all read
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & kFolderGone) != 0) {
                gone = true;
            } else if ((event->mask & IN_Q_OVERFLOW) != 0) {
                matched = true;  // names were lost: assume one of ours was among them
            } else if ((event->mask & kEntryEvents) != 0 && event->len > 0 &&
                       QByteArray(event->name).endsWith(suffix)) {
                matched = true;
            }
        }
    }
    if (gone) {
        // The notifier is the sender of this call: it goes once the call has returned.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
        Stop();
    }
    if (matched) {
        emit changed();
    }
    if (gone) {
        emit lost();
    }
}

#else

// Elsewhere the toolkit's watcher: it tells that the folder changed, not which entry.
Status FolderWatcher::Watch(const QString& folder) {
    Stop();
    folder_ = folder;
    if (!QFileInfo(folder).isDir()) {
        return Error{"cannot watch " + QFile::encodeName(folder).toStdString() + ": not a folder"};
    }
    fallback_ = std::make_unique<QFileSystemWatcher>(QStringList{folder});
    connect(fallback_.get(), &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!QFileInfo(folder_).isDir()) {
            fallback_.release()->deleteLater();  // the sender of this call
            emit lost();
            return;
        }
        emit changed();
    });
    return std::nullopt;
}

void FolderWatcher::readEvents() {}

#endif

}  // namespace vendlore
