// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/Error.h"
#include "core/history/HistoryTypes.h"
#include "core/history/Sqlite.h"

namespace vendlore {

// The history file itself: opening it, its schema, and what is done with a damaged one. One
// object is one connection.
class HistoryStore {
public:
    // Opens the file at `path`, or creates it (mode 0600, missing folders 0700, the file's own
    // folders made private). The file is opened by SQLite alone (never through a descriptor
    // of ours, whose closing would drop SQLite's locks). A file that SQLite cannot read as a
    // history of ours (damaged, another program's database, a link or a folder) is moved aside
    // as "<path>.damaged-yyyyMMdd-HHmmss" (never deleted), a new one is made, and notice() says
    // so. A history of ours that cannot be written is opened read-only: readOnly() says why.
    // Fails, leaving the file as it is, when it was written by a newer client, cannot be read
    // or set up for a passing reason, or when not even a new file can be made.
    static Result<std::unique_ptr<HistoryStore>> Open(const std::string& path,
                                                      const HistoryOptions& options);

    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const std::string& path() const { return path_; }
    const std::optional<HistoryNotice>& notice() const { return notice_; }
    // Why new mail cannot be stored; empty when it can.
    const std::string& readOnly() const { return readOnly_; }
    sqlite::Database& db() { return db_; }

    // Deletes the history file at `path` with its "-wal" and "-shm" files. Every connection to
    // it must be closed first.
    static Status Forget(const std::string& path);

private:
    HistoryStore(std::string path, sqlite::Database db)
        : path_(std::move(path)), db_(std::move(db)) {}

    std::string path_;
    sqlite::Database db_;
    std::optional<HistoryNotice> notice_;
    std::string readOnly_;
};

}  // namespace vendlore
