// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/files/FileUri.h"

namespace vendlore {

// A URI as the storage layer understands it: a scheme and a path.
struct ParsedUri {
    std::string scheme;
    std::string path;
};

// The scheme is everything before the first ":". For "file" (any letter case) the path is what
// follows "file:", less a leading "//" when more than two characters follow; a file URI of seven
// characters or fewer does not parse.
Result<ParsedUri> ParseUri(std::string_view text);

// Every entry of the folder (files, folders and hidden entries, not "." and ".."), sorted by
// name in byte order, each joined to the folder's path. Only file URIs can be listed.
Result<std::vector<FileUri>> ListFolder(const ParsedUri& folder);

// Joins a folder path and a name and cleans the result lexically: no doubled or trailing
// separators, no "." elements, ".." resolved.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace vendlore
