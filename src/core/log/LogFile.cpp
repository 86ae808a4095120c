#include "core/log/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files/Folders.h"
#include "core/files/LocalFile.h"

namespace vendlore {
namespace {

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

// O_NOFOLLOW: a link planted in the log's place must not send our lines elsewhere. O_NONBLOCK
// keeps a FIFO without a reader from holding the client; it means nothing for a regular file.
Result<int> OpenForAppending(const std::string& path) {
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return SystemError("open", path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Error{"open " + path + ": not a regular file"};
    }
    // A file an older run or another program left open to others is closed to them.
    if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
        const int code = errno;
        ::close(fd);
        return SystemError("chmod", path, code);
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
        ::close(fd_);
    }
}

Status LogFile::Reopen() {
    Result<int> fd = OpenForAppending(path_);
    if (!fd) {
        return fd.error();
    }
    ::close(fd_);
    fd_ = *fd;
    return std::nullopt;
}

Status LogFile::Append(std::string_view line) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd_, &open) != 0) {
        return SystemError("stat", path_, errno);
    }
    // A second client writing the same log may have moved it aside meanwhile.
    if (::stat(path_.c_str(), &named) != 0 || named.st_ino != open.st_ino ||
        named.st_dev != open.st_dev) {
        if (Status reopened = Reopen()) {
            return reopened;
        }
        if (::fstat(fd_, &open) != 0) {
            return SystemError("stat", path_, errno);
        }
    }
    if (open.st_size > 0 &&
        static_cast<std::uint64_t>(open.st_size) + line.size() >= kLogFileLimit) {
        const std::string previous = path_ + ".1";
        if (::rename(path_.c_str(), previous.c_str()) != 0) {
            return SystemError("rename " + path_ + " to", previous, errno);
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
