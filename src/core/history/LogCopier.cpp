// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/LogCopier.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace vendlore {

LogCopier::LogCopier(const std::string& path) : path_(path) {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // the scan's connection copies the log itself
    }
}

LogCopier::~LogCopier() {
    Stop();
}

void LogCopier::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wakes_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LogCopier::Nudge() {
    {
        const std::lock_guard lock(mutex_);
        due_ = true;
    }
    wakes_.notify_one();
}

void LogCopier::Run() {
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wakes_.wait(lock, [&] { return due_ || stopped_; });
            if (stopped_) {
                return;
            }
            due_ = false;
        }
        if (!db_) {
            Result<sqlite::Database> opened =
                sqlite::Database::Open(path_, 0, sqlite::Database::Access::ReadWrite);
            if (!opened) {
                return;
            }
            db_ = std::move(*opened);
            // A connection finds the log only once it has read from the file: until then a
            // checkpoint takes the file for one without a log and copies nothing.
            if (db_.Execute("SELECT count(*) FROM sqlite_schema")) {
                db_.Close();  // tried again after the next commit
                continue;
            }
        }
        // What cannot be copied now (a reader still needs it) is copied after a later commit.
        sqlite3_wal_checkpoint_v2(db_.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

}  // namespace vendlore
