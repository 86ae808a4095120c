// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/FindBytes.h"

namespace vendlore {

// Windows' C library has no memmem.
size_t FindBytes(std::string_view text, std::string_view pattern) {
    return text.find(pattern);
}

}  // namespace vendlore
