// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vendlore {

// How long a service's Retry-After header (its value, trimmed) asks to wait, counted from `now`:
// delay-seconds
// ("120") or an HTTP-date (IMF-fixdate, or the obsolete RFC 850 and asctime forms). Nothing when
// the value is neither; a date already past asks for no wait.
std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value,
                                                    std::chrono::system_clock::time_point now);

}  // namespace vendlore
