// SPDX-License-Identifier: GPL-3.0-or-later

#include <QObject>

#include "platform/files/FolderChangeNotes.h"

// Systems whose change notes come from inotify, or that have none: the listing is polled.
namespace vendlore {

std::unique_ptr<FolderChangeNotes> FolderChangeNotes::Open(const QString& /*folder*/,
                                                           std::function<void()> /*changed*/) {
    return nullptr;
}

FolderChangeNotes::FolderChangeNotes(void* handle, std::function<void()> changed)
    : handle_(handle), changed_(std::move(changed)) {}

FolderChangeNotes::~FolderChangeNotes() = default;

}  // namespace vendlore
