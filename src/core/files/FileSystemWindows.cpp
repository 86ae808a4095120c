// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "core/files/FileSystem.h"

namespace vendlore {
namespace {

// 100 ns steps between 1601-01-01 (FILETIME's start) and 1970-01-01.
constexpr int64_t kEpochSteps = 116'444'736'000'000'000;

// Converts UTF-8 to the UTF-16 that the W functions take, in two passes: the first only measures,
// the second fills. Passing the byte count keeps the terminator out of the length. An empty path
// returns early because MultiByteToWideChar treats a length of zero as an error.
std::wstring Wide(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                          length);
    return wide;
}

// The reverse of Wide, also measured first. For an empty string both calls fail with a length of
// 0, which still gives an empty result.
std::string Narrow(const std::wstring& wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                          length, nullptr, nullptr);
    return text;
}

// The errno value that says what the last Windows error says.
int LastError() {
    // Must run right after the failing call, since a later API call may replace the code. Several
    // Windows errors share one errno value, so callers can test for the same values as on POSIX; a
    // code not listed becomes EIO.
    switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        default: return EIO;
    }
}

// BOOL is nonzero on success, the opposite of the POSIX calls' 0.
int Done(BOOL result) {
    return result ? 0 : LastError();
}

// Symbolic links and junctions send a path elsewhere. Reparse points with other tags are treated
// as the ordinary file or folder their attributes describe.
bool IsLinkTag(DWORD tag) {
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

// Returns whole seconds since 1970 and sets `ns` to the entire time in nanoseconds, not just the
// fraction: 15,000,000 steps after 1970 return 1 and set `ns` to 1,500,000,000.
int64_t Seconds(const FILETIME& time, int64_t& ns) {
    const int64_t steps =
        (static_cast<int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) - kEpochSteps;
    ns = steps * 100;
    return steps / 10'000'000;
}

int FactsOfHandle(HANDLE handle, FileFacts& facts) {
    // Pipes and consoles have no size, write time or file index to query, so they get default
    // facts, marked as ours, instead of an error.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        facts = FileFacts{.permissions = 0600, .ours = true};
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return LastError();
    }
    // The attribute only says that there is a reparse point; the tag says which kind. If the tag
    // cannot be read, the entry does not count as a link. A link shows up here only when the
    // handle was opened on the link itself.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool tagged =
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        IsLinkTag(tag.ReparseTag);
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts = FileFacts{};
    // The link test comes first because a link to a folder carries the directory attribute too.
    facts.kind = tagged ? FileKind::Link : folder ? FileKind::Folder : FileKind::Regular;
    // The halves are unsigned and the high one is widened before the shift: high 1 and low 5 make
    // 4,294,967,301.
    facts.size = static_cast<int64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    facts.modifiedSeconds = Seconds(info.ftLastWriteTime, facts.modifiedNs);
    const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Group and other bits are never set. Together with `ours` being true, this makes MakePrivate
    // return without a change, and CheckPrivateFolder can refuse only by kind.
    facts.permissions = folder ? 0700 : readOnly ? 0400 : 0600;
    // The profile's access lists keep its files to their user; ownership is not asked for.
    facts.ours = true;
    // A file index may repeat on another volume, so `device` and `identity` identify a file only
    // as a pair.
    facts.device = info.dwVolumeSerialNumber;
    facts.identity = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return 0;
}

// A handle to read what `path` is, through a link or at the link itself.
int StatPath(const std::string& path, bool followLinks, FileFacts& facts) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. Without the reparse flag it
    // goes through a link to the target.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Asking for attributes alone avoids sharing conflicts, so a file that another process holds
    // exclusively can still be examined.
    HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    const int error = FactsOfHandle(handle, facts);
    ::CloseHandle(handle);
    return error;
}

// Picks the single creation mode that CreateFileW takes. Exclusive counts only together with
// create, and then outranks truncate, since a new file is empty anyway: create with truncate gives
// CREATE_ALWAYS, adding exclusive gives CREATE_NEW.
DWORD Disposition(unsigned flags) {
    if ((flags & kOpenCreate) != 0) {
        if ((flags & kOpenExclusive) != 0) {
            return CREATE_NEW;
        }
        return (flags & kOpenTruncate) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    }
    return (flags & kOpenTruncate) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

// The descriptor keeps owning the handle, so the result must not be passed to CloseHandle.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

int FactsOf(const std::string& path, FileFacts& facts) {
    return StatPath(path, true, facts);
}

int LinkFactsOf(const std::string& path, FileFacts& facts) {
    return StatPath(path, false, facts);
}

int OpenFileFactsOf(int fd, FileFacts& facts) {
    HANDLE handle = HandleOf(fd);
    // _get_osfhandle reports a bad descriptor through errno and leaves the Windows error alone, so
    // LastError would return something unrelated here.
    if (handle == INVALID_HANDLE_VALUE) {
        return EBADF;
    }
    return FactsOfHandle(handle, facts);
}

int OpenPath(const std::string& path, unsigned flags, unsigned /*mode*/, int& fd) {
    // Set first so that `fd` is negative on each failing path.
    fd = -1;
    DWORD access = 0;
    if ((flags & kOpenRead) != 0) {
        access |= GENERIC_READ;
    }
    // Append is tested before write because GENERIC_WRITE includes the right to write at any
    // offset. With FILE_APPEND_DATA and not FILE_WRITE_DATA, the system itself places the bytes at
    // the end.
    if ((flags & kOpenAppend) != 0) {
        access |= FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;  // each write at the end
    } else if ((flags & kOpenWrite) != 0) {
        access |= GENERIC_WRITE;
    }
    // Others may read, write, rename and delete it meanwhile, as on POSIX systems.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD attributes =
        FILE_ATTRIBUTE_NORMAL | ((flags & kOpenNoFollow) != 0 ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = ::CreateFileW(Wide(path).c_str(), access, share, nullptr, Disposition(flags),
                                  attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    // The reparse flag opens a link instead of refusing it, so the refusal happens here, with the
    // ELOOP that O_NOFOLLOW gives on Linux.
    if ((flags & kOpenNoFollow) != 0) {
        FileFacts facts;
        if (FactsOfHandle(handle, facts) == 0 && facts.kind == FileKind::Link) {
            ::CloseHandle(handle);
            return ELOOP;
        }
    }
    // Without _O_BINARY the C runtime could turn "\n" into "\r\n" on writing and stop at a Ctrl-Z
    // on reading, so byte counts would no longer match the file.
    const int crtFlags = _O_BINARY | ((flags & kOpenWrite) == 0 ? _O_RDONLY : 0) |
                         ((flags & kOpenAppend) != 0 ? _O_APPEND : 0);
    // On success the descriptor takes over the handle, and CloseFile releases both. On failure the
    // handle is still ours to close.
    fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), crtFlags);
    if (fd < 0) {
        ::CloseHandle(handle);
        return EMFILE;
    }
    return 0;
}

int EndNonBlocking(int /*fd*/) {
    return 0;  // opens on Windows never wait on the other end of a pipe
}

int CloseFile(int fd) {
    return ::_close(fd) == 0 ? 0 : errno;
}

int ReadSome(int fd, char* buffer, size_t size, size_t& done) {
    // _read rejects counts above INT_MAX, so a larger request is cut: asking for 3 GiB yields at
    // most 2,147,483,647 bytes. Callers that loop, as LocalFile::ReadToEnd does, fetch the rest.
    const int count = ::_read(fd, buffer, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
    done = count > 0 ? static_cast<size_t>(count) : 0;
    return count < 0 ? errno : 0;
}

int WriteSome(int fd, const char* bytes, size_t size, size_t& done) {
    // The same limit applies to _write; WriteAllTo continues with the bytes left over.
    const int count = ::_write(fd, bytes, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
    done = count > 0 ? static_cast<size_t>(count) : 0;
    return count < 0 ? errno : 0;
}

int SyncToDisk(int fd) {
    // FlushFileBuffers needs a handle with write access, so a descriptor opened only for reading
    // gives an error.
    return Done(::FlushFileBuffers(HandleOf(fd)));
}

// Windows keeps no permission bits: the access list the folder hands on decides.
int SetPermissions(const std::string& /*path*/, unsigned /*mode*/) {
    return 0;
}

int SetOpenFilePermissions(int /*fd*/, unsigned /*mode*/) {
    return 0;
}

int MakeFolder(const std::string& path) {
    // Null security attributes let the new folder inherit its access list from the parent.
    return Done(::CreateDirectoryW(Wide(path).c_str(), nullptr));
}

int RenamePath(const std::string& from, const std::string& to) {
    // Replacing an existing file matches POSIX rename; without that flag a taken name would fail
    // with EEXIST. Write-through delays the return until the move is on disk. Copying is not
    // allowed, so a move to another volume fails.
    return Done(::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

int RemovePath(const std::string& path) {
    return Done(::DeleteFileW(Wide(path).c_str()));
}

int MayWrite(const std::string& path, FileKind kind) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return LastError();
    }
    // A folder's read-only mark means nothing to what may be made in it.
    return kind != FileKind::Folder && (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
}

int FolderEntryNames(const std::string& folder, std::vector<std::string>& names) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileW(Wide(folder + "/*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has no "." entry, so finding nothing there means an empty
        // folder. A missing folder reports ERROR_PATH_NOT_FOUND instead and becomes ENOENT.
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastError();
    }
    int error = 0;
    // FindFirstFileW has already filled in the first entry, so it is handled before asking for the
    // next.
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(Narrow(name));
        }
    } while (::FindNextFileW(search, &entry));
    // FindNextFileW returns false both at the end and on failure. The code is read before
    // FindClose can change it.
    if (::GetLastError() != ERROR_NO_MORE_FILES) {
        error = LastError();
    }
    ::FindClose(search);
    return error;
}

std::optional<std::string> ResolvedPath(const std::string& path) {
    // Opening follows links, so the handle stands for the final target, and a path that leads
    // nowhere gives nullopt.
    HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, resolved.data(),
                                               static_cast<DWORD>(resolved.size()), 0);
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed, terminator included. A 300-character path first returns 301, the buffer grows to
    // 301, and the second call returns 300.
    if (length >= resolved.size()) {
        resolved.resize(length);
        length = ::GetFinalPathNameByHandleW(handle, resolved.data(),
                                             static_cast<DWORD>(resolved.size()), 0);
    }
    ::CloseHandle(handle);
    // Zero means the call failed. A length that still does not fit means the path grew between the
    // two calls, by a rename for example.
    if (length == 0 || length >= resolved.size()) {
        return std::nullopt;
    }
    resolved.resize(length);
    // "\\?\C:\..." names the drive path the user knows.
    if (resolved.starts_with(L"\\\\?\\")) {
        resolved.erase(0, 4);
    }
    return Narrow(resolved);
}

int CurrentProcessId() {
    return static_cast<int>(::GetCurrentProcessId());
}

void ReleasePages(void* start, size_t length) {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    const uintptr_t page = system.dwPageSize;
    const auto begin = reinterpret_cast<uintptr_t>(start);
    // Rounds the start up and the end down, so pages shared with neighbouring data stay untouched.
    // A range without a whole page releases nothing.
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = (begin + length) / page * page;
    if (last > first) {
        // The pages stay the heap's; their contents may go.
        ::VirtualAlloc(reinterpret_cast<void*>(first), last - first, MEM_RESET, PAGE_READWRITE);
    }
}

}  // namespace vendlore
