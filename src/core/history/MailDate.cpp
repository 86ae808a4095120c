// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/MailDate.h"

#include <array>
#include <ctime>
#include <string>

#include "core/system/LocalTime.h"

namespace vendlore {
namespace {

// Turns a receipt's date text into Unix seconds in the local zone. The trimmed text is offered to
// three readers in turn (ISO, numeric, month name), which walk it with a Cursor and fill a Civil
// whose day is then checked against the calendar. One ReadMailDate passes the result to mktime;
// the other adds the clock time to a local midnight kept in LocalDays, which may draw on a
// SharedDays behind a mutex. Days on which the clock moves are kept as empty, and their dates go
// through mktime one by one.
constexpr std::array<std::string_view, 12> kMonths = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a date text from the front, one piece at a time.
class Cursor {
public:
    // Holds only a view, so a copy is a cheap bookmark: reading on in the copy leaves the original
    // where it was. The text itself must outlive the cursor.
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return text_.empty(); }

    // 1 to `most` digits.
    std::optional<int> Number(size_t most) {
        size_t n = 0;
        int value = 0;
        while (n < most && n < text_.size() && IsDigit(text_[n])) {
            value = value * 10 + (text_[n] - '0');
            ++n;
        }
        // A digit still following means the run is longer than allowed, and the whole run is
        // refused: "123" with `most` 2 gives nothing, not 12. Nothing is consumed on failure.
        if (n == 0 || (n < text_.size() && IsDigit(text_[n]))) {
            return std::nullopt;
        }
        text_.remove_prefix(n);
        return value;
    }

    // Exactly `count` digits.
    std::optional<int> Digits(size_t count) {
        if (text_.size() < count) {
            return std::nullopt;
        }
        for (size_t k = 0; k < count; ++k) {
            if (!IsDigit(text_[k])) {
                return std::nullopt;
            }
        }
        // Number also refuses a further digit, so "20245" is not read as the year 2024.
        return Number(count);
    }

    bool Take(char c) {
        if (!text_.empty() && text_.front() == c) {
            text_.remove_prefix(1);
            return true;
        }
        return false;
    }

    // Tells whether at least one space was there, so callers can demand a gap or ignore the result
    // where it is optional. Tabs do not count.
    bool Spaces() {
        size_t n = 0;
        while (n < text_.size() && text_[n] == ' ') {
            ++n;
        }
        text_.remove_prefix(n);
        return n > 0;
    }

    // A month's English name, whole or cut to its first three letters (and "Sept").
    std::optional<int> MonthName() {
        size_t n = 0;
        std::string word;
        while (n < text_.size() && Lower(text_[n]) >= 'a' && Lower(text_[n]) <= 'z') {
            word.push_back(Lower(text_[n]));
            ++n;
        }
        if (word.size() < 3) {
            return std::nullopt;
        }
        for (size_t m = 0; m < kMonths.size(); ++m) {
            // The whole word must match: "janu" is no month. "sept" needs its own case because the
            // cut form is "sep".
            if (kMonths[m] == word || kMonths[m].substr(0, 3) == word ||
                (m == 8 && word == "sept")) {
                text_.remove_prefix(n);
                // Lets an abbreviation carry its point, as in "Jan. 2, 2024".
                Take('.');
                return static_cast<int>(m) + 1;
            }
        }
        return std::nullopt;
    }

    // "AM" or "PM" in any case, optionally with points: 0 for AM, 12 for PM.
    std::optional<int> Meridiem() {
        if (text_.empty()) {
            return std::nullopt;
        }
        const char first = Lower(text_.front());
        if (first != 'a' && first != 'p') {
            return std::nullopt;
        }
        // Works on a copy of the view, so that an "a" or "p" without its "m" leaves the cursor
        // unmoved.
        std::string_view rest = text_.substr(1);
        if (!rest.empty() && rest.front() == '.') {
            rest.remove_prefix(1);
        }
        if (rest.empty() || Lower(rest.front()) != 'm') {
            return std::nullopt;
        }
        rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '.') {
            rest.remove_prefix(1);
        }
        text_ = rest;
        return first == 'a' ? 0 : 12;
    }

private:
    std::string_view text_;
};

// Dates outside these years are taken for misreadings; the file's time serves instead.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2100;

// A local date and time as read, month and day counted from 1. The time fields stay 0 when the
// text has none, which makes a date alone midnight.
struct Civil {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// 2000 and 2024 are leap years, 2100 is not.
bool Leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month's range is checked before it indexes kDays. 29 February passes for 2024 (28 + 1) and
// fails for 2023.
bool ValidDay(const Civil& c) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (c.year < kFirstYear || c.year > kLastYear || c.month < 1 || c.month > 12 || c.day < 1) {
        return false;
    }
    return c.day <= kDays[c.month - 1] + (c.month == 2 && Leap(c.year) ? 1 : 0);
}

// "H:MM", "H:MM:SS", each optionally followed by AM or PM; then the end of the text.
bool ReadTime(Cursor& in, Civil& c) {
    const std::optional<int> hour = in.Number(2);
    if (!hour || !in.Take(':')) {
        return false;
    }
    const std::optional<int> minute = in.Digits(2);
    if (!minute) {
        return false;
    }
    int second = 0;
    if (in.Take(':')) {
        const std::optional<int> s = in.Digits(2);
        if (!s) {
            return false;
        }
        second = *s;
    }
    in.Spaces();
    int h = *hour;
    if (const std::optional<int> meridiem = in.Meridiem()) {
        if (h < 1 || h > 12) {
            return false;
        }
        // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM gives
        // 12, 8 PM gives 20.
        h = h % 12 + *meridiem;
    }
    // Second 60 is let through for leap seconds and runs over into the next minute. Without AM or
    // PM the hour may be 0 to 23.
    if (h > 23 || *minute > 59 || second > 60) {
        return false;
    }
    c.hour = h;
    c.minute = *minute;
    c.second = second;
    return true;
}

// After the date: nothing, or a time behind "T", a comma or spaces.
bool ReadRest(Cursor& in, Civil& c, bool allowT) {
    if (in.AtEnd()) {
        return true;
    }
    if (!(allowT && in.Take('T'))) {
        // A comma or a space is enough to part date and time, so "1/2/2024,8:17" is read as well.
        const bool comma = in.Take(',');
        if (!in.Spaces() && !comma) {
            return false;
        }
        if (in.AtEnd()) {
            // A comma with nothing behind it announces a time that never comes, so the text is
            // refused.
            return !comma;
        }
    }
    if (!ReadTime(in, c)) {
        return false;
    }
    in.Spaces();
    return in.AtEnd();
}

// "2024-01-02".
bool ReadIso(Cursor in, Civil& c) {
    const auto year = in.Digits(4);
    if (!year || !in.Take('-')) {
        return false;
    }
    const auto month = in.Number(2);
    if (!month || !in.Take('-')) {
        return false;
    }
    const auto day = in.Number(2);
    if (!day) {
        return false;
    }
    c.year = *year;
    c.month = *month;
    c.day = *day;
    return ReadRest(in, c, true);
}

// "1/2/2024" (month first unless the first number is above 12) and "02.01.2024" (day first).
bool ReadNumeric(Cursor in, Civil& c) {
    const auto first = in.Number(2);
    if (!first) {
        return false;
    }
    char separator = '/';
    if (!in.Take('/')) {
        if (!in.Take('.')) {
            return false;
        }
        separator = '.';
    }
    const auto second = in.Number(2);
    if (!second || !in.Take(separator)) {
        return false;
    }
    const auto year = in.Digits(4);
    if (!year) {
        return false;
    }
    // "1/2/2024" is 2 January, "13/2/2024" is 13 February and "1.2.2024" is 1 February.
    // "13/13/2024" yields month 13, which ValidDay turns down later.
    const bool dayFirst = separator == '.' || *first > 12;
    c.year = *year;
    c.month = dayFirst ? *second : *first;
    c.day = dayFirst ? *first : *second;
    return ReadRest(in, c, false);
}

// "Jan 2, 2024", "January 2 2024" and "2 Jan 2024".
bool ReadWords(Cursor in, Civil& c) {
    // The month name is tried on a copy; `in` moves on only when one was found, and otherwise
    // still stands at the day number.
    Cursor monthFirst = in;
    std::optional<int> month = monthFirst.MonthName();
    std::optional<int> day;
    if (month) {
        in = monthFirst;
        if (!in.Spaces()) {
            return false;
        }
        day = in.Number(2);
        if (!day) {
            return false;
        }
        in.Take(',');
    } else {
        day = in.Number(2);
        if (!day || !in.Spaces()) {
            return false;
        }
        month = in.MonthName();
        if (!month) {
            return false;
        }
    }
    // The gap before the year is required even after a comma: "Jan 2,2024" is refused.
    if (!in.Spaces()) {
        return false;
    }
    const auto year = in.Digits(4);
    if (!year) {
        return false;
    }
    c.year = *year;
    c.month = *month;
    c.day = *day;
    return ReadRest(in, c, false);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<Civil> ReadCivil(std::string_view text) {
    const Cursor in(Trimmed(text));
    for (bool (*reader)(Cursor, Civil&) : {ReadIso, ReadNumeric, ReadWords}) {
        // Fresh for each reader, since one that fails late may already have filled in some fields.
        Civil c;
        if (reader(in, c)) {
            // The first reader whose form fits decides. A day that does not exist ends the search
            // instead of being read another way.
            return ValidDay(c) ? std::optional<Civil>(c) : std::nullopt;
        }
    }
    return std::nullopt;
}

// `dayOffset` may push the day past the month's end, because mktime normalizes its fields: 31
// January plus 1 becomes 1 February.
int64_t ZoneTime(const Civil& c, int dayOffset = 0) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day + dayOffset;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    local.tm_isdst = -1;  // whatever the zone's rule says for that day
    return static_cast<int64_t>(std::mktime(&local));
}

long OffsetAt(int64_t when) {
    return UtcOffsetAt(static_cast<std::time_t>(when));
}

}  // namespace

std::optional<int64_t> ReadMailDate(std::string_view text) {
    const std::optional<Civil> c = ReadCivil(text);
    return c ? std::optional<int64_t>(ZoneTime(*c)) : std::nullopt;
}

std::optional<int64_t> ReadMailDate(std::string_view text, LocalDays& days) {
    const std::optional<Civil> c = ReadCivil(text);
    if (!c) {
        return std::nullopt;
    }
    const std::optional<int64_t> midnight = days.Midnight(c->year, c->month, c->day);
    if (!midnight) {
        return ZoneTime(*c);  // the clock moves that day: the zone's own rules decide
    }
    // Plain addition holds because a stored midnight belongs to a day with one UTC offset
    // throughout: 20:17:57 adds 72000 + 1020 + 57 = 73077 seconds.
    return *midnight + c->hour * 3600 + c->minute * 60 + c->second;
}

// The lock is held while a day is worked out, so threads meeting the same new day wait and find it
// done. Empty results are stored too.
std::optional<int64_t> SharedDays::Midnight(int year, int month, int day) {
    const std::lock_guard lock(mutex_);
    const int32_t key = LocalDays::Key(year, month, day);
    auto found = days_.find(key);
    if (found == days_.end()) {
        found = days_.emplace(key, LocalDays::Compute(year, month, day)).first;
    }
    return found->second;
}

// Looks in three places, cheapest first: the last day, this object's own map, then the shared days
// or Compute. It takes no lock for its own fields, so each thread needs its own object.
std::optional<int64_t> LocalDays::Midnight(int year, int month, int day) {
    const int32_t key = Key(year, month, day);
    if (key == lastKey_) {
        return last_;
    }
    auto found = days_.find(key);
    if (found == days_.end()) {
        found = days_
                    .emplace(key, shared_ != nullptr ? shared_->Midnight(year, month, day)
                                                     : Compute(year, month, day))
                    .first;
    }
    lastKey_ = key;
    last_ = found->second;
    return last_;
}

std::optional<int64_t> LocalDays::Compute(int year, int month, int day) {
    const Civil midnight{year, month, day, 0, 0, 0};
    const int64_t start = ZoneTime(midnight);
    const int64_t end = ZoneTime(midnight, 1);
    // A day on which the clock goes forward or back an hour lasts 82800 or 90000 seconds.
    if (end - start != 86400) {
        return std::nullopt;
    }
    // The same offset from UTC at every hour of the day and at its last second: no change of
    // the clock falls into it (none lasts less than an hour).
    const long offset = OffsetAt(start);
    // The length alone would miss two changes that cancel each other out within the day.
    for (int64_t t = start + 3600; t < end; t += 3600) {
        if (OffsetAt(t) != offset) {
            return std::nullopt;
        }
    }
    if (OffsetAt(end - 1) != offset) {
        return std::nullopt;
    }
    // And the day begins at midnight: mktime moved no hour that does not exist.
    const std::tm local = LocalTime(static_cast<std::time_t>(start));
    if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0 || local.tm_mday != day) {
        return std::nullopt;
    }
    return start;
}

}  // namespace vendlore
