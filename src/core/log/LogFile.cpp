// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/LogFile.h"

#include <cstring>

#include "core/files/FileSystem.h"
#include "core/files/Folders.h"
#include "core/files/LocalFile.h"

namespace vendlore {
namespace {

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

// No following: a link planted in the log's place must not send our lines elsewhere. Not
// blocking keeps a FIFO without a reader from holding the client; it means nothing for a
// regular file.
Result<int> OpenForAppending(const std::string& path) {
    int fd = -1;
    if (const int error = OpenPath(
            path, kOpenWrite | kOpenAppend | kOpenCreate | kOpenNoFollow | kOpenNonBlocking, 0600,
            fd)) {
        return SystemError("open", path, error);
    }
    FileFacts facts;
    if (OpenFileFactsOf(fd, facts) != 0 || facts.kind != FileKind::Regular) {
        CloseFile(fd);
        return Error{"open " + path + ": not a regular file"};
    }
    // A file an older run or another program left open to others is closed to them.
    if ((facts.permissions & 077) != 0) {
        if (const int code = SetOpenFilePermissions(fd, 0600)) {
            CloseFile(fd);
            return SystemError("chmod", path, code);
        }
    }
    return fd;
}

}  // namespace

Result<std::unique_ptr<LogFile>> LogFile::Open(std::string path) {
    if (Status made = MakeFolders(FolderOf(path))) {
        return *made;
    }
    Result<int> fd = OpenForAppending(path);
    if (!fd) {
        return fd.error();
    }
    return std::unique_ptr<LogFile>(new LogFile(std::move(path), *fd));
}

LogFile::~LogFile() {
    if (fd_ >= 0) {
        CloseFile(fd_);
    }
}

Status LogFile::Reopen() {
    Result<int> fd = OpenForAppending(path_);
    if (!fd) {
        return fd.error();
    }
    CloseFile(fd_);
    fd_ = *fd;
    return std::nullopt;
}

Status LogFile::Append(std::string_view line) {
    FileFacts open;
    FileFacts named;
    if (const int error = OpenFileFactsOf(fd_, open)) {
        return SystemError("stat", path_, error);
    }
    // A second client writing the same log may have moved it aside meanwhile.
    if (FactsOf(path_, named) != 0 || named.identity != open.identity ||
        named.device != open.device) {
        if (Status reopened = Reopen()) {
            return reopened;
        }
        if (const int error = OpenFileFactsOf(fd_, open)) {
            return SystemError("stat", path_, error);
        }
    }
    if (open.size > 0 && static_cast<std::uint64_t>(open.size) + line.size() >= kLogFileLimit) {
        const std::string previous = path_ + ".1";
        if (const int error = RenamePath(path_, previous)) {
            return SystemError("rename " + path_ + " to", previous, error);
        }
        if (Status reopened = Reopen()) {
            return reopened;
        }
    }
    std::string cut;
    if (line.size() >= kLogFileLimit) {
        cut.assign(line.substr(0, kLogFileLimit - 2));
        cut.push_back('\n');
        line = cut;
    }
    return WriteAllTo(fd_, line, path_);
}

}  // namespace vendlore
