#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vendlore {

// Reads the date text of a receipt as a local date and time, in Unix seconds. Understood:
// "2024-01-02 20:17:57" (also with "T" or without seconds), "2024-01-02", "1/2/2024 8:17:57 PM",
// "01/02/2024 20:17:57" (month first; day first when the first number is above 12),
// "Jan 2, 2024" and "January 2, 2024", each optionally followed by a time; a date alone is
// midnight. Anything else, a date that does not exist, or a year outside 1970 to 2100 gives
// nothing.
std::optional<int64_t> ReadMailDate(std::string_view text);

}  // namespace vendlore
