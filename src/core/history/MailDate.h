#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace vendlore {

// Reads the date text of a receipt as a local date and time, in Unix seconds. Understood:
// "2024-01-02 20:17:57" (also with "T" or without seconds), "2024-01-02", "1/2/2024 8:17:57 PM",
// "01/02/2024 20:17:57" (month first; day first when the first number is above 12),
// "Jan 2, 2024" and "January 2, 2024", each optionally followed by a time; a date alone is
// midnight. Anything else, a date that does not exist, or a year outside 1970 to 2100 gives
// nothing.
std::optional<int64_t> ReadMailDate(std::string_view text);

// The local midnights of the days met so far. std::mktime reads the zone anew on every call
// (a stat of /etc/localtime each time); with these, many dates ask it about twice a day met.
// They hold the zone as it was when the days were met: make one per scan.
class LocalDays {
public:
    // Unix seconds of the day's local midnight; empty for a day on which the clock moves.
    std::optional<int64_t> Midnight(int year, int month, int day);

private:
    static std::optional<int64_t> Compute(int year, int month, int day);

    std::unordered_map<int32_t, std::optional<int64_t>> days_;
};

// The same as ReadMailDate(text), with the days kept in `days`: always the same answer.
std::optional<int64_t> ReadMailDate(std::string_view text, LocalDays& days);

}  // namespace vendlore
