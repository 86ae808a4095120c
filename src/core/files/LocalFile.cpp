#include "core/files/LocalFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vendlore {
namespace {

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

bool IsReadable(const struct stat& info, LocalFile::Folders folders) {
    return S_ISREG(info.st_mode) ||
           (S_ISDIR(info.st_mode) && folders == LocalFile::Folders::FailOnRead);
}

Error NotRegular(const std::string& path) {
    return Error{"open " + path + ": not a regular file"};
}

Result<LocalFile> Open(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return SystemError("open", path, errno);
    }
    return LocalFile(fd);
}

}  // namespace

FileContent::FileContent(FileContent&& other) noexcept = default;
FileContent& FileContent::operator=(FileContent&& other) noexcept = default;
FileContent::~FileContent() = default;

void FileContent::ReleaseBefore(size_t end) {
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(data_.get());
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t last = (start + std::min(end, size_)) / page * page;
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

LocalFile& LocalFile::operator=(LocalFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
        path_ = std::move(other.path_);
    }
    return *this;
}

LocalFile::~LocalFile() {
    if (fd_ >= 0) {
        ::close(fd_);  // a failing close has nothing left to lose
    }
}

int LocalFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

Result<LocalFile> LocalFile::OpenForReading(const std::string& path, Folders folders) {
    // Only a regular file has an end to read to: a FIFO would block in open() or read() for
    // ever, a device may never end. Checked before opening (opening a device can act on it) and
    // again on what was opened, without blocking, in case the name changed in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !IsReadable(info, folders)) {
        return NotRegular(path);
    }
    Result<LocalFile> file = Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file) {
        return file;
    }
    if (::fstat(file->fd_, &info) != 0) {
        return SystemError("stat", path, errno);
    }
    if (!IsReadable(info, folders)) {
        return NotRegular(path);
    }
    const int flags = ::fcntl(file->fd_, F_GETFL);
    if (flags < 0 || ::fcntl(file->fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return SystemError("fcntl", path, errno);
    }
    file->path_ = path;
    return file;
}

Result<LocalFile> LocalFile::CreateOrTruncate(const std::string& path) {
    Result<LocalFile> file = Open(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (file) {
        file->path_ = path;
    }
    return file;
}

Result<FileContent> LocalFile::ReadToEnd() {
    struct stat info {};
    // A regular file is read straight into a buffer of its size (plus one byte, to see the end
    // without growing); anything else grows as it comes.
    const size_t expected =
        ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
    size_t capacity = std::max<size_t>(expected + 1, 1 << 16);
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t filled = 0;
    while (true) {
        if (filled == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), buffer.get(), filled);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const ssize_t count = ::read(fd_, buffer.get() + filled, capacity - filled);
        if (count == 0) {
            return FileContent(std::move(buffer), filled);
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError("read", path_, errno);
        }
        filled += static_cast<size_t>(count);
    }
}

Status LocalFile::WriteAll(std::string_view bytes) {
    return WriteAllTo(fd_, bytes, path_);
}

Status WriteAllTo(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError("write", path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return std::nullopt;
}

Result<FileContent> ReadWholeFile(const std::string& path) {
    Result<LocalFile> file = LocalFile::OpenForReading(path);
    if (!file) {
        return file.error();
    }
    return file->ReadToEnd();
}

Result<FileContent> ReadRegularFile(const std::string& path) {
    Result<LocalFile> file = LocalFile::OpenForReading(path, LocalFile::Folders::Refuse);
    if (!file) {
        return file.error();
    }
    return file->ReadToEnd();
}

}  // namespace vendlore
