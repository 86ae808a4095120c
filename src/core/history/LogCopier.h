// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/history/Sqlite.h"

namespace vendlore {

// Copies what a scan commits from the write-ahead log into the database file on a thread and
// connection of its own (a passive checkpoint, which waits for no reader or writer), so that
// the scan goes on writing meanwhile instead of stopping for the copy and its syncs. Without
// a thread or a connection it does nothing: the scan's own connection copies the log then.
// The connection is opened on the thread, and only once there is something to copy: a scan
// that stores nothing pays for none.
class LogCopier {
public:
    explicit LogCopier(const std::string& path);
    ~LogCopier();
    LogCopier(const LogCopier&) = delete;
    LogCopier& operator=(const LogCopier&) = delete;

    // After a commit: the log holds more to copy.
    void Nudge();
    // Copies no more: waits for a copy under way.
    void Stop();

private:
    void Run();

    const std::string path_;
    sqlite::Database db_;  // the thread's, opened on its first copy
    std::mutex mutex_;
    std::condition_variable wakes_;
    bool due_ = false;  // guarded by mutex_, as is the next
    bool stopped_ = false;
    std::thread thread_;  // last: started once all the rest is made
};

}  // namespace vendlore
