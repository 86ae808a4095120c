// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/LocalFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/files/FileSystem.h"

namespace vendlore {
namespace {

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

bool IsReadable(const FileFacts& facts, LocalFile::Folders folders) {
    return facts.kind == FileKind::Regular ||
           (facts.kind == FileKind::Folder && folders == LocalFile::Folders::FailOnRead);
}

Error NotRegular(const std::string& path) {
    return Error{"open " + path + ": not a regular file"};
}

Result<LocalFile> Open(const std::string& path, unsigned flags) {
    int fd = -1;
    if (const int error = OpenPath(path, flags, 0666, fd)) {
        return SystemError("open", path, error);
    }
    return LocalFile(fd);
}

}  // namespace

FileContent::FileContent(FileContent&& other) noexcept = default;
FileContent& FileContent::operator=(FileContent&& other) noexcept = default;
FileContent::~FileContent() = default;

void FileContent::ReleaseBefore(size_t end) {
    ReleasePages(data_.get(), std::min(end, size_));
}

LocalFile& LocalFile::operator=(LocalFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            CloseFile(fd_);
        }
        fd_ = other.release();
        path_ = std::move(other.path_);
    }
    return *this;
}

LocalFile::~LocalFile() {
    if (fd_ >= 0) {
        CloseFile(fd_);  // a failing close has nothing left to lose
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
    FileFacts facts;
    if (FactsOf(path, facts) == 0 && !IsReadable(facts, folders)) {
        return NotRegular(path);
    }
    Result<LocalFile> file = Open(path, kOpenRead | kOpenNonBlocking);
    if (!file) {
        return file;
    }
    if (const int error = OpenFileFactsOf(file->fd_, facts)) {
        return SystemError("stat", path, error);
    }
    if (!IsReadable(facts, folders)) {
        return NotRegular(path);
    }
    if (const int error = EndNonBlocking(file->fd_)) {
        return SystemError("fcntl", path, error);
    }
    file->path_ = path;
    return file;
}

Result<LocalFile> LocalFile::CreateOrTruncate(const std::string& path) {
    Result<LocalFile> file = Open(path, kOpenWrite | kOpenCreate | kOpenTruncate);
    if (file) {
        file->path_ = path;
    }
    return file;
}

Result<FileContent> LocalFile::ReadToEnd() {
    FileFacts facts;
    // A regular file is read straight into a buffer of its size (plus one byte, to see the end
    // without growing); anything else grows as it comes.
    const size_t expected = OpenFileFactsOf(fd_, facts) == 0 && facts.kind == FileKind::Regular
                                ? static_cast<size_t>(facts.size)
                                : 0;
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
        size_t count = 0;
        if (const int error = ReadSome(fd_, buffer.get() + filled, capacity - filled, count)) {
            if (error == EINTR) {
                continue;
            }
            return SystemError("read", path_, error);
        }
        if (count == 0) {
            return FileContent(std::move(buffer), filled);
        }
        filled += count;
    }
}

Status LocalFile::WriteAll(std::string_view bytes) {
    return WriteAllTo(fd_, bytes, path_);
}

Status WriteAllTo(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        size_t count = 0;
        if (const int error = WriteSome(fd, bytes.data(), bytes.size(), count)) {
            if (error == EINTR) {
                continue;
            }
            return SystemError("write", path, error);
        }
        bytes.remove_prefix(count);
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
