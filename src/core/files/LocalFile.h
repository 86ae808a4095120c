// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// A file's bytes, read whole.
class FileContent {
public:
    FileContent() = default;
    FileContent(std::unique_ptr<char[]> data, size_t size) : data_(std::move(data)), size_(size) {}
    // Out of line: GCC 12 inlines the buffer's delete[] into callers' variant code and then
    // warns, wrongly, that it frees memory that was never allocated.
    FileContent(FileContent&& other) noexcept;
    FileContent& operator=(FileContent&& other) noexcept;
    ~FileContent();

    std::string_view view() const { return {data_.get(), size_}; }

    // Gives the memory of the bytes before `end` back to the system, whole pages only, for a
    // reader that has done with them; they must not be read again.
    void ReleaseBefore(size_t end);

private:
    std::unique_ptr<char[]> data_;  // left uninitialised before reading: no pass to zero it
    size_t size_ = 0;
};

// An open file descriptor, closed when the object goes away.
class LocalFile {
public:
    LocalFile() = default;
    explicit LocalFile(int fd) : fd_(fd) {}
    LocalFile(LocalFile&& other) noexcept : fd_(other.release()) {}
    LocalFile& operator=(LocalFile&& other) noexcept;
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;
    ~LocalFile();

    // What opening for reading does with a folder: let it fail when read (with its own plain
    // error), or refuse it at once like any other file that is not a regular one.
    enum class Folders { FailOnRead, Refuse };

    // Opens an existing file (links followed) for reading without waiting on it. A FIFO, a
    // device or a socket is refused with "not a regular file".
    static Result<LocalFile> OpenForReading(const std::string& path,
                                            Folders folders = Folders::FailOnRead);
    // Creates the file, or empties it when it exists, with mode 0666 less the umask.
    static Result<LocalFile> CreateOrTruncate(const std::string& path);

    Result<FileContent> ReadToEnd();
    Status WriteAll(std::string_view bytes);

private:
    int release();

    int fd_ = -1;
    std::string path_;
};

// Writes all of `bytes` to the open file `fd`, going on after interrupted writes; an error names
// `path`.
Status WriteAllTo(int fd, std::string_view bytes, const std::string& path);

// Reads a whole file in one go.
Result<FileContent> ReadWholeFile(const std::string& path);

// Reads a whole file that is a regular file once links are followed. Anything else (a FIFO, a
// device such as /dev/zero, a folder, a socket) is refused with "not a regular file" before a
// byte is read; the open never waits, so a FIFO without a writer cannot stall the caller.
Result<FileContent> ReadRegularFile(const std::string& path);

}  // namespace vendlore
