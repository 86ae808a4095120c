// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace vendlore {

// A file URI: scheme "file", an empty authority and an absolute path kept exactly as given
// (no percent-encoding), so /d/m.txt prints as file:///d/m.txt.
struct FileUri {
    std::string path;

    std::string Printed() const { return "file://" + path; }
};

// The part of the path from the last "." after the last "/", or empty.
std::string UriExtension(const FileUri& uri);

// The last element of the path.
std::string UriName(const FileUri& uri);

}  // namespace vendlore
