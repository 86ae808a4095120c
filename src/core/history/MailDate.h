// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <mutex>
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

// The local midnights of days, worked out once for all the threads of a scan that share them
// (behind a mutex). They hold the zone as it was when the days were met: make one per scan.
class SharedDays {
public:
    std::optional<int64_t> Midnight(int year, int month, int day);

private:
    std::mutex mutex_;
    std::unordered_map<int32_t, std::optional<int64_t>> days_;  // guarded by mutex_
};

// The local midnights of the days met so far. std::mktime reads the zone anew on every call
// (a stat of /etc/localtime each time); with these, many dates ask it about twice a day met.
// A day not met yet is taken from `shared` when there is one (which works it out if no
// thread has). They hold the zone as it was when the days were met: make one per scan.
class LocalDays {
public:
    explicit LocalDays(SharedDays* shared = nullptr) : shared_(shared) {}

    // Unix seconds of the day's local midnight; empty for a day on which the clock moves.
    std::optional<int64_t> Midnight(int year, int month, int day);

private:
    friend class SharedDays;
    static int32_t Key(int year, int month, int day) { return (year * 16 + month) * 32 + day; }
    static std::optional<int64_t> Compute(int year, int month, int day);

    SharedDays* shared_;
    std::unordered_map<int32_t, std::optional<int64_t>> days_;
    // The day met last: receipts come mostly in the order of their dates, many to a day.
    int32_t lastKey_ = -1;
    std::optional<int64_t> last_;
};

// The same as ReadMailDate(text), with the days kept in `days`: always the same answer.
std::optional<int64_t> ReadMailDate(std::string_view text, LocalDays& days);

}  // namespace vendlore
