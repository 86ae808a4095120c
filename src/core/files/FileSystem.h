// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendlore {

// The few calls the core makes to the system about files, one implementation per system
// (FileSystemPosix.cpp, FileSystemWindows.cpp). Each returns 0 when done, else the reason as an
// errno value (ENOENT, EACCES, EEXIST, ...), so callers word it alike everywhere with strerror.
// Paths are UTF-8.

enum class FileKind { Regular, Folder, Link, Other };

// What the system says about a path or an open file.
struct FileFacts {
    FileKind kind = FileKind::Other;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;  // since the epoch
    int64_t modifiedNs = 0;       // the same instant in nanoseconds
    // Permission bits (07777). Windows has none: its access lists decide, and a file of ours
    // reads as 0600 (0400 when read-only), a folder as 0700.
    unsigned permissions = 0;
    unsigned ownerId = 0;  // the owner's user id, for messages
    bool ours = false;     // owned by the user this process runs as
    // Together they name the file, whatever its names.
    uint64_t device = 0;
    uint64_t identity = 0;
};

int FactsOf(const std::string& path, FileFacts& facts);      // links followed
int LinkFactsOf(const std::string& path, FileFacts& facts);  // a link is told as one
int OpenFileFactsOf(int fd, FileFacts& facts);

// What to open a file for. Descriptors are never handed to child programs and never become a
// terminal of ours.
enum OpenFlag : unsigned {
    kOpenRead = 1U << 0,
    kOpenWrite = 1U << 1,
    kOpenCreate = 1U << 2,
    kOpenExclusive = 1U << 3,  // with kOpenCreate: fail with EEXIST when anything is there
    kOpenTruncate = 1U << 4,
    kOpenAppend = 1U << 5,
    kOpenNoFollow = 1U << 6,     // a link at the path fails the open (ELOOP)
    kOpenNonBlocking = 1U << 7,  // the open does not wait (on a FIFO without its other end)
};

// Opens `path`; a file it creates gets `mode` less the umask (Windows: the folder's access list).
int OpenPath(const std::string& path, unsigned flags, unsigned mode, int& fd);
// Makes reads and writes on `fd` wait again after a kOpenNonBlocking open.
int EndNonBlocking(int fd);
int CloseFile(int fd);
// One read or write of at most `size` bytes; `done` gets how many went. Interrupted calls are
// the caller's to repeat (EINTR).
int ReadSome(int fd, char* buffer, size_t size, size_t& done);
int WriteSome(int fd, const char* bytes, size_t size, size_t& done);
// On disk before returning.
int SyncToDisk(int fd);
int SetPermissions(const std::string& path, unsigned mode);
int SetOpenFilePermissions(int fd, unsigned mode);

// A folder only its user can enter (mode 0700 less the umask).
int MakeFolder(const std::string& path);
// Renames `from` to `to`, replacing what `to` names.
int RenamePath(const std::string& from, const std::string& to);
int RemovePath(const std::string& path);
// Whether this user may write `path` (and, for a folder, make and remove entries there).
int MayWrite(const std::string& path, FileKind kind);
// The names in `folder`, without "." and "..", in the system's order.
int FolderEntryNames(const std::string& folder, std::vector<std::string>& names);
// The absolute path with every link resolved, or nothing when it cannot be told.
std::optional<std::string> ResolvedPath(const std::string& path);

int CurrentProcessId();

// Gives the memory of the whole pages in [start, start + length) back to the system; their
// bytes must not be read again.
void ReleasePages(void* start, size_t length);

inline bool Exists(const std::string& path) {
    FileFacts facts;
    return LinkFactsOf(path, facts) == 0;
}

}  // namespace vendlore
