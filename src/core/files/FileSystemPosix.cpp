// SPDX-License-Identifier: GPL-3.0-or-later

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/files/FileSystem.h"

namespace vendlore {
namespace {

// Wraps the POSIX file calls so that each outcome becomes an int: 0 for success, otherwise the
// errno value, read before another call can overwrite it. Results travel through reference
// parameters, and whatever stat, lstat or fstat reports passes through FactsFrom and this mapping
// to become a FileFacts. OpenPath repeats an interrupted open, but ReadSome and WriteSome hand
// EINTR back and may move fewer bytes than asked, so their callers have to loop.
FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Folder;
    }
    return S_ISLNK(mode) ? FileKind::Link : FileKind::Other;
}

FileFacts FactsFrom(const struct stat& info) {
#ifdef __APPLE__
    const timespec& modified = info.st_mtimespec;
#else
    const timespec& modified = info.st_mtim;
#endif
    // Seconds are widened before the multiplication, so a 32-bit time_t cannot overflow: 5 s and 7
    // ns give 5,000,000,007. The mask drops the file type bits, leaving 0644 of 0100644. Ownership
    // is compared with the effective user, the one whose rights apply to file access.
    return {.kind = KindOf(info.st_mode),
            .size = int64_t{info.st_size},
            .modifiedSeconds = int64_t{info.st_mtime},
            .modifiedNs = static_cast<int64_t>(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec,
            .permissions = static_cast<unsigned>(info.st_mode & 07777),
            .ownerId = static_cast<unsigned>(info.st_uid),
            .ours = info.st_uid == ::geteuid(),
            .device = static_cast<uint64_t>(info.st_dev),
            .identity = static_cast<uint64_t>(info.st_ino)};
}

// The caller picks stat or lstat, and with it whether a final link is followed. On failure `facts`
// keeps its old value.
int FactsBy(int (*stat)(const char*, struct stat*), const std::string& path, FileFacts& facts) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return errno;
    }
    facts = FactsFrom(info);
    return 0;
}

int Done(int result) {
    return result == 0 ? 0 : errno;
}

int Flags(unsigned flags) {
    int system = O_CLOEXEC | O_NOCTTY;
    // Access modes are not bits to combine: O_RDONLY | O_WRONLY is not O_RDWR, so asking for both
    // needs its own case. Asking for neither opens for reading.
    if ((flags & kOpenRead) != 0 && (flags & kOpenWrite) != 0) {
        system |= O_RDWR;
    } else {
        system |= (flags & kOpenWrite) != 0 ? O_WRONLY : O_RDONLY;
    }
    const std::pair<unsigned, int> pairs[] = {
        {kOpenCreate, O_CREAT},  {kOpenExclusive, O_EXCL},    {kOpenTruncate, O_TRUNC},
        {kOpenAppend, O_APPEND}, {kOpenNoFollow, O_NOFOLLOW}, {kOpenNonBlocking, O_NONBLOCK},
    };
    for (const auto& [ours, theirs] : pairs) {
        if ((flags & ours) != 0) {
            system |= theirs;
        }
    }
    return system;
}

}  // namespace

int FactsOf(const std::string& path, FileFacts& facts) {
    return FactsBy(::stat, path, facts);
}

int LinkFactsOf(const std::string& path, FileFacts& facts) {
    return FactsBy(::lstat, path, facts);
}

int OpenFileFactsOf(int fd, FileFacts& facts) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return errno;
    }
    facts = FactsFrom(info);
    return 0;
}

int OpenPath(const std::string& path, unsigned flags, unsigned mode, int& fd) {
    do {
        fd = ::open(path.c_str(), Flags(flags), static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

int EndNonBlocking(int fd) {
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is taken out.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        return errno;
    }
    return Done(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
}

int CloseFile(int fd) {
    // Not repeated on EINTR: on Linux the descriptor is already gone then, and a second close
    // could hit one that another thread has just opened.
    return Done(::close(fd));
}

int ReadSome(int fd, char* buffer, size_t size, size_t& done) {
    const ssize_t count = ::read(fd, buffer, size);
    // A count of -1 must not reach the cast, where it would become a huge size. With a nonzero
    // `size`, success with `done` at 0 means the end of the file.
    done = count > 0 ? static_cast<size_t>(count) : 0;
    return count < 0 ? errno : 0;
}

int WriteSome(int fd, const char* bytes, size_t size, size_t& done) {
    const ssize_t count = ::write(fd, bytes, size);
    done = count > 0 ? static_cast<size_t>(count) : 0;
    return count < 0 ? errno : 0;
}

int SyncToDisk(int fd) {
    return Done(::fsync(fd));
}

int SetPermissions(const std::string& path, unsigned mode) {
    return Done(::chmod(path.c_str(), static_cast<mode_t>(mode)));
}

int SetOpenFilePermissions(int fd, unsigned mode) {
    return Done(::fchmod(fd, static_cast<mode_t>(mode)));
}

int MakeFolder(const std::string& path) {
    return Done(::mkdir(path.c_str(), 0700));
}

int RenamePath(const std::string& from, const std::string& to) {
    return Done(::rename(from.c_str(), to.c_str()));
}

int RemovePath(const std::string& path) {
    return Done(::unlink(path.c_str()));
}

int MayWrite(const std::string& path, FileKind kind) {
    // Making an entry in a folder takes search permission as well as write permission.
    const int access = kind == FileKind::Folder ? W_OK | X_OK : W_OK;
    return Done(::faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS));
}

int FolderEntryNames(const std::string& folder, std::vector<std::string>& names) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return errno;
    }
    int error = 0;
    while (true) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared every round because adding a name may have set it.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    return error;
}

std::optional<std::string> ResolvedPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it must go back through
    // free, not delete.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

int CurrentProcessId() {
    return static_cast<int>(::getpid());
}

void ReleasePages(void* start, size_t length) {
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(start);
    // Rounds inwards, since pages covered only in part also hold other data. With 4096-byte pages,
    // start 5000 and length 10000 give 8192 to 12288, one page.
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = (begin + length) / page * page;
    // A range without a whole page can leave `last` below `first`, and the unsigned difference
    // would then wrap to a huge length.
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

}  // namespace vendlore
