// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/net/RetryAfter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "core/text/AsciiCase.h"

namespace vendlore {
namespace {

using std::chrono::seconds;

// Longer than anyone waits; keeps the arithmetic far from overflow.
constexpr int64_t kLongestDelay = int64_t{100} * 365 * 24 * 3600;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Takes 1 to 18 digits and nothing else. The largest, 999999999999999999, fits an int64_t, so the
// value cannot overflow. from_chars would accept a leading minus and stop quietly at the "x" of
// "12x"; the checks on the first character and on `end` refuse both.
std::optional<int64_t> Number(std::string_view text) {
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !IsDigit(text.front())) {
        return std::nullopt;
    }
    return value;
}

// The views point into `text`, which must outlive them. Neighbouring separators give no empty
// token, so the two spaces in "Nov  6" count as one.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t start = 0;
    // Runs one step past the last character, so that the end of the text closes the last token.
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == ' ' || text[at] == ',' || text[at] == '-' ||
            text[at] == ':') {
            if (at > start) {
                tokens.push_back(text.substr(start, at - start));
            }
            start = at + 1;
        }
    }
    return tokens;
}

std::optional<int> Month(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t k = 0; k < kMonths.size(); ++k) {
        if (EqualsIgnoringAsciiCase(name, kMonths[k])) {
            return static_cast<int>(k) + 1;
        }
    }
    return std::nullopt;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1994-11-06 the era is 4, the year of the era 394, the day of the year 250 and the day of
    // the era 144155, which gives day 9075.
    return era * 146097 + dayOfEra - 719468;
}

// Seconds since the epoch of an HTTP-date.
std::optional<int64_t> HttpDate(std::string_view text) {
    const std::vector<std::string_view> t = Tokens(text);
    // The week day is not checked against the date: the date alone says when.
    std::optional<int64_t> day, year, hour, minute, second;
    std::optional<int> month;
    // The token count and the month's place tell the forms apart; text of neither shape leaves
    // every field empty and is refused below.
    if (t.size() == 7 && Month(t[1])) {  // asctime: "Sun Nov  6 08:49:37 1994"
        month = Month(t[1]);
        day = Number(t[2]);
        hour = Number(t[3]);
        minute = Number(t[4]);
        second = Number(t[5]);
        year = Number(t[6]);
    } else if (t.size() == 8 && EqualsIgnoringAsciiCase(t[7], "GMT")) {
        // IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT"
        day = Number(t[1]);
        month = Month(t[2]);
        year = Number(t[3]);
        // A two-digit year from 70 on is in the 1900s, a smaller one in the 2000s: 94 gives 1994,
        // 69 gives 2069.
        if (year && t[3].size() == 2) {
            *year += *year < 70 ? 2000 : 1900;
        }
        hour = Number(t[4]);
        minute = Number(t[5]);
        second = Number(t[6]);
    }
    // Number never gives a negative value, so the time fields need only upper bounds. Second 60
    // allows for a leap second.
    if (!day || !month || !year || !hour || !minute || !second || *day < 1 || *day > 31 ||
        *year < 1900 || *year > 9999 || *hour > 23 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    return DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

}  // namespace

std::optional<seconds> RetryAfterDelay(std::string_view value,
                                       std::chrono::system_clock::time_point now) {
    if (!value.empty() && std::all_of(value.begin(), value.end(), IsDigit)) {
        const std::optional<int64_t> delay = Number(value);
        // Digits too many for Number still mean a delay, so they give the longest one instead of
        // being refused.
        return seconds(delay ? std::min(*delay, kLongestDelay) : kLongestDelay);
    }
    const std::optional<int64_t> at = HttpDate(value);
    if (!at) {
        return std::nullopt;
    }
    const int64_t from = std::chrono::duration_cast<seconds>(now.time_since_epoch()).count();
    // A date in the past gives 0, one too far ahead kLongestDelay.
    return seconds(std::clamp(*at - from, int64_t{0}, kLongestDelay));
}

}  // namespace vendlore
