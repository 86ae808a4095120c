// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vendlore::utf8 {

// Length of the well-formed UTF-8 sequence at the start of bytes (1 to 4), or 0 when the first
// byte does not begin one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF,
// truncated sequence).
size_t SequenceLength(std::string_view bytes);

// The code point of a well-formed sequence of the given length.
char32_t Decode(std::string_view bytes, size_t length);

}  // namespace vendlore::utf8
