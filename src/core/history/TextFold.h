// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace vendlore {

// `text` in lower case for matching without regard to case: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic capitals are lowered (and a final sigma made a plain one); every other
// character, and any byte that is not well-formed UTF-8, is kept as it is.
std::string FoldCase(std::string_view text);

}  // namespace vendlore
