// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <string>

#include "platform/files/FolderWatcher.h"

namespace vendlore {

// The mails of a watched folder their writers have not closed yet, as the watch keeps them: one
// written to less than `unclosed` ago holds automatic upload back; a writer that never closes
// its file holds it no longer than that.
class MailWriters {
public:
    MailWriters(const FolderWatcher& watcher, const FolderWatcherOptions& watch,
                std::chrono::milliseconds unclosed)
        : watcher_(watcher), watch_(watch), unclosed_(unclosed) {}

    // How long a mail being written still holds the batch back; zero when none does.
    std::chrono::milliseconds untilSettled() const;
    bool beingWritten(const std::string& path) const;

private:
    const FolderWatcher& watcher_;
    const FolderWatcherOptions& watch_;  // its clock stamps the writes
    std::chrono::milliseconds unclosed_;
};

}  // namespace vendlore
