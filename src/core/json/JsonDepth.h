// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// The deepest nesting of arrays and objects the client accepts in any JSON it reads; a
// top-level object is level 1. Deeper input is refused, so nothing later copies, compares or
// writes a value deep enough to exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 64;

// The error for input nested deeper than kMaxJsonDepth.
Error TooDeepError();

// Parses `text` as exactly one JSON value (white space around it allowed). A syntax error or
// nesting deeper than kMaxJsonDepth is an error; the parser stops there, whatever the depth
// of the input, and never recurses.
Result<nlohmann::json> ParseJson(std::string_view text);

}  // namespace vendlore
