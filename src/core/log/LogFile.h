// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// A log file stays below this size: a line that would take it there first moves the file to
// "<path>.1", replacing the one kept before, and goes to a new file.
inline constexpr std::uint64_t kLogFileLimit = std::uint64_t{1} << 20;

// An append-only log file that only its owner may read. Not thread-safe: the line logger
// calls it under its own lock.
class LogFile {
public:
    // Makes the missing folders (0700) and opens or creates the file (0600). A symbolic link,
    // a folder or anything else that is not a regular file in its place is refused.
    static Result<std::unique_ptr<LogFile>> Open(std::string path);

    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& path() const { return path_; }

    // Appends `line`, which ends in a line feed; a line longer than the file may grow is cut
    // to fit (the standard error stream still has it whole).
    Status Append(std::string_view line);

private:
    LogFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    // Opens the file at path_ again: after moving it aside, or when another client did.
    Status Reopen();

    std::string path_;
    int fd_ = -1;
};

}  // namespace vendlore
