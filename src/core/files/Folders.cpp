// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/files/FileSystem.h"

namespace vendlore {
namespace {

// Creates, narrows, checks and tidies folders through the calls of FileSystem.h, turning their
// errno values into an Error that names the operation and path. A Status is nullopt on success.
// MakeFolders and MakePrivate look through links, while CheckPrivateFolder examines the name
// itself and changes nothing, so a link that the first two accept is still refused there.
Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

}  // namespace

std::string FolderOf(const std::string& path) {
    size_t end = path.find_last_of('/');
    if (end == std::string::npos) {
        return ".";
    }
    // Drops repeated slashes before the last element: "a//b" gives "a", and "//b" runs down to 0
    // and gives "/".
    while (end > 0 && path[end - 1] == '/') {
        --end;
    }
    return end == 0 ? "/" : path.substr(0, end);
}

Status MakeFolders(const std::string& folder) {
    if (folder.empty()) {
        return std::nullopt;
    }
    FileFacts facts;
    if (FactsOf(folder, facts) == 0) {
        return facts.kind == FileKind::Folder ? Status{} : SystemError("mkdir", folder, ENOTDIR);
    }
    const std::string parent = FolderOf(folder);
    // "." and "/" are their own parents, which ends the recursion.
    if (parent != folder) {
        if (Status error = MakeFolders(parent)) {
            return error;
        }
    }
    // Looking again after a failure also covers a trailing slash: for "d/" the parent "d" is made
    // first, so this call finds the folder already there, and that counts as success.
    if (const int code = MakeFolder(folder)) {
        if (FactsOf(folder, facts) == 0 && facts.kind == FileKind::Folder) {
            return std::nullopt;  // made by someone else meanwhile
        }
        return SystemError("mkdir", folder, code);
    }
    return std::nullopt;
}

Status MakePrivate(const std::string& folder) {
    FileFacts facts;
    if (const int code = FactsOf(folder, facts)) {
        return SystemError("stat", folder, code);
    }
    if (facts.kind != FileKind::Folder) {
        return SystemError("chmod", folder, ENOTDIR);
    }
    if (!facts.ours || (facts.permissions & 077) == 0) {
        return std::nullopt;
    }
    // The mask keeps the owner's bits and the special bits: 0755 becomes 0700, and 02750 becomes
    // 02700.
    if (const int code = SetPermissions(folder, facts.permissions & 07700)) {
        return SystemError("chmod", folder, code);
    }
    return std::nullopt;
}

Status CheckPrivateFolder(const std::string& folder, OthersMay allowed) {
    FileFacts facts;
    if (const int code = LinkFactsOf(folder, facts)) {
        return SystemError("stat", folder, code);
    }
    if (facts.kind == FileKind::Link) {
        return Error{folder + " is a symbolic link"};
    }
    if (facts.kind != FileKind::Folder) {
        return Error{folder + " is not a folder"};
    }
    // 022 forbids only writing by group and others, 077 any access: 0755 passes with Read, but
    // fails with Nothing because 0755 & 077 is 055.
    const unsigned forbidden = allowed == OthersMay::Read ? 022 : 077;
    if (!facts.ours || (facts.permissions & forbidden) != 0) {
        // Permissions reach at most 07777, four octal digits, so they fit with the terminator.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", facts.permissions);
        return Error{folder + " is not private to this user (owned by uid " +
                     std::to_string(facts.ownerId) + ", mode " + mode + ")"};
    }
    return std::nullopt;
}

void RemoveStaleFiles(const std::string& folder, std::string_view prefix,
                      std::chrono::seconds age) {
    std::vector<std::string> names;
    FolderEntryNames(folder, names);  // what was listed before a failure is still cleaned
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        if (!std::string_view(name).starts_with(prefix)) {
            continue;
        }
        const std::string path = folder + "/" + name;
        FileFacts facts;
        // Never through a link, and never a folder: only files a writer left behind.
        if (LinkFactsOf(path, facts) == 0 && facts.kind == FileKind::Regular &&
            now - facts.modifiedSeconds > age.count()) {
            RemovePath(path);
        }
    }
}

}  // namespace vendlore
