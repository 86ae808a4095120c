// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace vendlore {

// The system's notes that an entry of one folder was made, renamed, written or had its
// attributes changed, where the system has them apart from inotify (Windows). Each note only
// says "look now": the folder's listing, read at once, tells what changed. One file per system
// (FolderChangeNotes<System>.cpp, picked in CMake).
class FolderChangeNotes {
public:
    // Nothing when the system has no such notes or refuses them for `folder`; `changed` runs on
    // the calling thread's event loop.
    static std::unique_ptr<FolderChangeNotes> Open(const QString& folder,
                                                   std::function<void()> changed);
    ~FolderChangeNotes();
    FolderChangeNotes(const FolderChangeNotes&) = delete;
    FolderChangeNotes& operator=(const FolderChangeNotes&) = delete;

private:
    FolderChangeNotes(void* handle, std::function<void()> changed);

    void* handle_;
    std::function<void()> changed_;
    std::unique_ptr<QObject> notifier_;
};

}  // namespace vendlore
