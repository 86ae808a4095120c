#include "core/files/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/files/LocalFile.h"

namespace vendlore {
namespace {

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

// Refuses what stands at `path` unless it is a regular file or a link (not followed), and hands
// it to `found`. Nothing there, or nothing to tell, passes: the create or the rename says why.
Status RefuseNonRegular(const std::string& path, struct stat* found = nullptr) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    if (found != nullptr) {
        *found = info;
    }
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
        return std::nullopt;
    }
    return Error{"replace " + path + ": not a regular file"};
}

// `path` + tag, or with "." before the file name for a hidden one.
std::string TemporaryPrefix(const std::string& path, const ReplacementFile::Options& options) {
    // Built by appending: GCC 12 takes an insert into the path for an overlapping copy.
    const size_t slash = path.find_last_of('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    std::string prefix = path.substr(0, name);
    if (options.hiddenTemporary) {
        prefix.push_back('.');
    }
    prefix.append(path, name).append(options.temporaryTag);
    return prefix;
}

}  // namespace

Result<ReplacementFile> ReplacementFile::Create(const std::string& path, const Options& options) {
    struct stat old {};
    if (Status refused = RefuseNonRegular(path, &old)) {
        return *refused;
    }
    const bool keepMode = options.keepMode && S_ISREG(old.st_mode);
    std::optional<mode_t> mode;
    if (options.exactMode) {
        mode = static_cast<mode_t>(*options.exactMode);
    } else if (keepMode) {
        mode = old.st_mode & 07777;
    }
    const std::string prefix = TemporaryPrefix(path, options);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary(prefix);
        temporary.append(std::to_string(::getpid()))
            .append("-")
            .append(std::to_string(counter.fetch_add(1)));
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   static_cast<mode_t>(options.createMode));
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return SystemError("create", path, errno);
        }
        ReplacementFile file(path, std::move(temporary), fd);
        // Before any byte goes in: the temporary file becomes the real one on commit.
        if (mode && ::fchmod(fd, *mode) != 0) {
            return SystemError("chmod", path, errno);
        }
        return file;
    }
    return Error{"create " + path + ": every temporary name beside it is taken"};
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)) {
    other.temporary_.clear();
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

void ReplacementFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

Status ReplacementFile::Write(std::string_view bytes) {
    if (fd_ < 0) {
        return SystemError("write", path_, EBADF);
    }
    return WriteAllTo(fd_, bytes, path_);
}

Status ReplacementFile::Commit() {
    if (fd_ < 0) {
        return SystemError("write", path_, EBADF);
    }
    const auto fail = [this](Error error) -> Status {
        Discard();
        return error;
    };
    // On disk before the name moves, so a crash leaves the old file or the whole new one.
    if (::fsync(fd_) != 0) {
        return fail(SystemError("sync", path_, errno));
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        return fail(SystemError("close", path_, errno));
    }
    // Something may have taken the name while the content was written.
    if (Status refused = RefuseNonRegular(path_)) {
        return fail(*refused);
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        return fail(SystemError("replace", path_, errno));
    }
    temporary_.clear();
    return std::nullopt;
}

Status ReplaceFileContent(const std::string& path, std::string_view bytes,
                          const ReplacementFile::Options& options) {
    Result<ReplacementFile> file = ReplacementFile::Create(path, options);
    if (!file) {
        return file.error();
    }
    if (Status failed = file->Write(bytes)) {
        return failed;
    }
    return file->Commit();
}

std::string LinkedFileOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

}  // namespace vendlore
