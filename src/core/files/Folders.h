// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// The folder part of a path: "." for a bare name, "/" for an entry of the root.
std::string FolderOf(const std::string& path);

// Creates `folder` and every missing parent with mode 0700 (less the umask).
Status MakeFolders(const std::string& folder);

// Takes group and other access away from an existing folder of ours (after following links);
// a folder owned by someone else is left as it is.
Status MakePrivate(const std::string& folder);

// What group and others may do in a folder that still counts as ours alone.
enum class OthersMay { Nothing, Read };

// Why `folder` is no private folder of this user: it is a symbolic link or no folder (links are
// not followed), or it is owned by another user, or group or others may do more there than
// `allowed` (Read: list and enter it, which MakePrivate can take back, but not write). Nullopt
// when it is a folder of ours that no one else can reach in more ways than allowed.
Status CheckPrivateFolder(const std::string& folder, OthersMay allowed = OthersMay::Nothing);

// Removes the regular files in `folder` whose names start with `prefix` and that were last
// written longer than `age` ago: temporary files a crash left between writing and renaming.
// Younger ones may belong to a write still going on. Failures are ignored; the next write tries
// again.
void RemoveStaleFiles(const std::string& folder, std::string_view prefix, std::chrono::seconds age);

}  // namespace vendlore
