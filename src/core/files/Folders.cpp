#include "core/files/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace vendlore {
namespace {

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

}  // namespace

std::string FolderOf(const std::string& path) {
    size_t end = path.find_last_of('/');
    if (end == std::string::npos) {
        return ".";
    }
    while (end > 0 && path[end - 1] == '/') {
        --end;
    }
    return end == 0 ? "/" : path.substr(0, end);
}

Status MakeFolders(const std::string& folder) {
    if (folder.empty()) {
        return std::nullopt;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? Status{} : SystemError("mkdir", folder, ENOTDIR);
    }
    const std::string parent = FolderOf(folder);
    if (parent != folder) {
        if (Status error = MakeFolders(parent)) {
            return error;
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        const int code = errno;
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return std::nullopt;  // made by someone else meanwhile
        }
        return SystemError("mkdir", folder, code);
    }
    return std::nullopt;
}

Status MakePrivate(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return SystemError("stat", folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return SystemError("chmod", folder, ENOTDIR);
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) == 0) {
        return std::nullopt;
    }
    if (::chmod(folder.c_str(), info.st_mode & 07700) != 0) {
        return SystemError("chmod", folder, errno);
    }
    return std::nullopt;
}

Status CheckPrivateFolder(const std::string& folder, OthersMay allowed) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return SystemError("stat", folder, errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return Error{folder + " is a symbolic link"};
    }
    if (!S_ISDIR(info.st_mode)) {
        return Error{folder + " is not a folder"};
    }
    const mode_t forbidden = allowed == OthersMay::Read ? 022 : 077;
    if (info.st_uid != ::geteuid() || (info.st_mode & forbidden) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return Error{folder + " is not private to this user (owned by uid " +
                     std::to_string(info.st_uid) + ", mode " + mode + ")"};
    }
    return std::nullopt;
}

void RemoveStaleFiles(const std::string& folder, std::string_view prefix,
                      std::chrono::seconds age) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::string_view(entry->d_name).starts_with(prefix)) {
            names.emplace_back(entry->d_name);
        }
    }
    const int fd = ::dirfd(listing);
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        struct stat info {};
        // Never through a link, and never a folder: only files a writer left behind.
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            now - info.st_mtime > age.count()) {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
    ::closedir(listing);
}

}  // namespace vendlore
