#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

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

    // Opens an existing file for reading.
    static Result<LocalFile> OpenForReading(const std::string& path);
    // Creates the file, or empties it when it exists, with mode 0666 less the umask.
    static Result<LocalFile> CreateOrTruncate(const std::string& path);

    Result<std::string> ReadToEnd();
    Status WriteAll(std::string_view bytes);

private:
    int release();

    int fd_ = -1;
    std::string path_;
};

// Reads a whole file in one go.
Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace vendlore
