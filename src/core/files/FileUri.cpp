// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/FileUri.h"

namespace vendlore {

// Cuts a path at its last slash and last dot: /d/m.tar.gz gives ".gz", /a.d/m has no extension,
// and /d/ has an empty name.
std::string UriExtension(const FileUri& uri) {
    const size_t slash = uri.path.rfind('/');
    const size_t dot = uri.path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return uri.path.substr(dot);
}

std::string UriName(const FileUri& uri) {
    const size_t slash = uri.path.rfind('/');
    return slash == std::string::npos ? uri.path : uri.path.substr(slash + 1);
}

}  // namespace vendlore
