#pragma once

#include <string>
#include <string_view>

namespace vendlore {

// Appends `text` as a JSON string: quotes, backslash escapes, other controls as \u00xx in
// lower-case hex, <, > and & as \u003c, \u003e, \u0026, U+2028/U+2029 escaped, and every byte
// that is not valid UTF-8 as \ufffd. Everything else is written unchanged.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace vendlore
