// SPDX-License-Identifier: GPL-3.0-or-later

#include <QDir>
#include <QWinEventNotifier>

#include <windows.h>

#include "platform/files/FolderChangeNotes.h"

// A change notification handle on the folder (entries only, not its subfolders), signalled
// through the event loop by QWinEventNotifier and re-armed after each note.
namespace vendlore {

std::unique_ptr<FolderChangeNotes> FolderChangeNotes::Open(const QString& folder,
                                                           std::function<void()> changed) {
    constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                               FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;
    const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
    HANDLE handle = ::FindFirstChangeNotificationW(path.c_str(), FALSE, kChanges);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::unique_ptr<FolderChangeNotes>(new FolderChangeNotes(handle, std::move(changed)));
}

FolderChangeNotes::FolderChangeNotes(void* handle, std::function<void()> changed)
    : handle_(handle), changed_(std::move(changed)) {
    auto* notifier = new QWinEventNotifier(handle_);
    QObject::connect(notifier, &QWinEventNotifier::activated, notifier, [this] {
        ::FindNextChangeNotification(handle_);
        changed_();
    });
    notifier_.reset(notifier);
}

FolderChangeNotes::~FolderChangeNotes() {
    notifier_.reset();
    ::FindCloseChangeNotification(handle_);
}

}  // namespace vendlore
