// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vendlore {

// Environment variable that sets the raster cache's lifetime as a duration text.
inline constexpr const char* kCacheDurationVariable = "VENDLORE_CACHE_DURATION";

// A duration text: an optional sign, then one or more decimal numbers, each with an optional
// fraction and a unit ("ns", "us", "µs", "ms", "s", "m", "h"), as in "300ms", "1.5h" or
// "2h45m"; "0" alone is zero. Nothing for an invalid text or one beyond the 64-bit range.
std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text);

// The lifetime a variable's value sets: the default when it is unset (null), empty or invalid.
std::chrono::nanoseconds CacheDurationFromText(const char* text);

// CacheDurationFromText of kCacheDurationVariable.
std::chrono::nanoseconds CacheDurationFromEnvironment();

}  // namespace vendlore
