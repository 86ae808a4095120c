// SPDX-License-Identifier: GPL-3.0-or-later

#include <string.h>

#include "core/text/FindBytes.h"

namespace vendlore {

// Both lengths go to memmem, so NUL bytes in either view compare like any other byte; the returned
// pointer becomes an offset into the text.
size_t FindBytes(std::string_view text, std::string_view pattern) {
    const void* hit = ::memmem(text.data(), text.size(), pattern.data(), pattern.size());
    return hit == nullptr ? std::string_view::npos
                          : static_cast<size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace vendlore
