// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/ReplacementFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/files/FileSystem.h"
#include "core/files/LocalFile.h"

namespace vendlore {
namespace {

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

// Refuses what stands at `path` unless it is a regular file or a link (not followed), and hands
// it to `found`. Nothing there, or nothing to tell, passes: the create or the rename says why.
Status RefuseNonRegular(const std::string& path, FileFacts* found = nullptr) {
    FileFacts facts;
    if (LinkFactsOf(path, facts) != 0) {
        return std::nullopt;
    }
    if (found != nullptr) {
        *found = facts;
    }
    if (facts.kind == FileKind::Regular || facts.kind == FileKind::Link) {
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
    FileFacts old;
    if (Status refused = RefuseNonRegular(path, &old)) {
        return *refused;
    }
    const bool keepMode = options.keepMode && old.kind == FileKind::Regular;
    std::optional<unsigned> mode;
    if (options.exactMode) {
        mode = *options.exactMode;
    } else if (keepMode) {
        mode = old.permissions;
    }
    const std::string prefix = TemporaryPrefix(path, options);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary(prefix);
        temporary.append(std::to_string(CurrentProcessId()))
            .append("-")
            .append(std::to_string(counter.fetch_add(1)));
        int fd = -1;
        if (const int error =
                OpenPath(temporary, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow,
                         options.createMode, fd)) {
            if (error == EEXIST) {
                continue;
            }
            return SystemError("create", path, error);
        }
        ReplacementFile file(path, std::move(temporary), fd);
        // Before any byte goes in: the temporary file becomes the real one on commit.
        if (mode) {
            if (const int error = SetOpenFilePermissions(fd, *mode)) {
                return SystemError("chmod", path, error);
            }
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
        CloseFile(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        RemovePath(temporary_);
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
    if (const int error = SyncToDisk(fd_)) {
        return fail(SystemError("sync", path_, error));
    }
    const int closed = CloseFile(fd_);
    fd_ = -1;
    if (closed != 0) {
        return fail(SystemError("close", path_, closed));
    }
    // Something may have taken the name while the content was written.
    if (Status refused = RefuseNonRegular(path_)) {
        return fail(*refused);
    }
    if (const int error = RenamePath(temporary_, path_)) {
        return fail(SystemError("replace", path_, error));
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
    FileFacts facts;
    if (LinkFactsOf(path, facts) != 0 || facts.kind != FileKind::Link) {
        return path;
    }
    return ResolvedPath(path).value_or(path);
}

}  // namespace vendlore
