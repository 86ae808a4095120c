// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/MailWriters.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "platform/files/PathText.h"

namespace vendlore {

// Judges from the watcher's last write times, on the clock that stamps them, whether unclosed
// mails still hold a batch back. The longest remainder counts: with a limit of 5 minutes, writes 2
// and 4 minutes ago give 3 minutes, and expired ones leave zero.
std::chrono::milliseconds MailWriters::untilSettled() const {
    const FolderWatcher::Clock::time_point now = watch_.now();
    std::chrono::milliseconds longest{0};
    for (const auto& [name, lastWrite] : watcher_.unclosed()) {
        // Rounded up, so that a remainder of 0.4 ms gives 1 and not 0, which would mean settled.
        longest = std::max(
            longest, std::chrono::ceil<std::chrono::milliseconds>(lastWrite + unclosed_ - now));
    }
    return longest;
}

bool MailWriters::beingWritten(const std::string& path) const {
    const QFileInfo file(FromCorePath(path));
    // The watcher knows its files by name alone, so a file of the same name in another folder must
    // be ruled out first.
    if (QDir::cleanPath(file.path()) != QDir::cleanPath(watcher_.folder())) {
        return false;
    }
    const auto known = watcher_.unclosed().find(file.fileName());
    return known != watcher_.unclosed().end() && watch_.now() - known->second < unclosed_;
}

}  // namespace vendlore
