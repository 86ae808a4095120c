// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string_view>

namespace vendlore {

// Where `pattern` first occurs in `text`, or npos: the C library's memmem where it has one.
size_t FindBytes(std::string_view text, std::string_view pattern);

}  // namespace vendlore
