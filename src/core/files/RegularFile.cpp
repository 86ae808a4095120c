#include "core/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vendlore {
namespace {

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

Error NotRegular(const std::string& path) {
    return Error{path + ": not a regular file"};
}

}  // namespace

Result<FileContent> ReadRegularFile(const std::string& path) {
    struct stat info {};
    // Checked before opening as well, for the clear text: opening a socket fails otherwise.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return NotRegular(path);
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return SystemError("open", path, errno);
    }
    const LocalFile owner(fd);
    // The name may have been replaced since the check above: what counts is what was opened.
    if (::fstat(fd, &info) != 0) {
        return SystemError("stat", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return NotRegular(path);
    }
    // One byte more than the size shows the end without growing; a file that grows meanwhile
    // is read on as it comes.
    size_t capacity = static_cast<size_t>(info.st_size) + 1;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t filled = 0;
    while (true) {
        if (filled == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), buffer.get(), filled);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const ssize_t count = ::read(fd, buffer.get() + filled, capacity - filled);
        if (count == 0) {
            return FileContent(std::move(buffer), filled);
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError("read", path, errno);
        }
        filled += static_cast<size_t>(count);
    }
}

}  // namespace vendlore
