// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/painter/CacheDuration.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/painter/RasterCache.h"

namespace vendlore {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // magnitude of the most negative value

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<std::uint64_t> UnitNanoseconds(std::string_view unit) {
    constexpr std::array<std::pair<std::string_view, std::uint64_t>, 8> kUnits{{
        {"ns", 1},
        {"us", 1'000},
        {"\xC2\xB5s", 1'000},  // micro sign
        {"\xCE\xBCs", 1'000},  // Greek small mu, which looks the same
        {"ms", 1'000'000},
        {"s", 1'000'000'000},
        {"m", 60'000'000'000},
        {"h", 3'600'000'000'000},
    }};
    for (const auto& [name, nanoseconds] : kUnits) {
        if (name == unit) {
            return nanoseconds;
        }
    }
    return std::nullopt;
}

// One number of a duration text: its whole part, and its fraction as digits over `scale`.
struct DurationNumber {
    std::uint64_t whole = 0;
    std::uint64_t fraction = 0;
    double scale = 1;
};

// Reads the number at the start of `text`; nothing when there is none or it exceeds the range.
std::optional<DurationNumber> TakeNumber(std::string_view& text) {
    if (text[0] != '.' && !IsDigit(text[0])) {
        return std::nullopt;
    }
    DurationNumber number;
    size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        if (number.whole > kLimit / 10) {
            return std::nullopt;
        }
        number.whole = number.whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (number.whole > kLimit) {
            return std::nullopt;
        }
    }
    const bool hasWhole = i > 0;
    text.remove_prefix(i);

    // Fraction digits beyond 63 bits are read but no longer change the value.
    bool hasFraction = false;
    if (!text.empty() && text[0] == '.') {
        text.remove_prefix(1);
        bool full = false;
        for (i = 0; i < text.size() && IsDigit(text[i]); ++i) {
            if (full || number.fraction > (kLimit - 1) / 10) {
                full = true;
                continue;
            }
            number.fraction = number.fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
            number.scale *= 10;
        }
        hasFraction = i > 0;
        text.remove_prefix(i);
    }
    if (!hasWhole && !hasFraction) {
        return std::nullopt;  // "." or ".s"
    }
    return number;
}

// Reads the unit at the start of `text`: its length in nanoseconds, nothing when it is missing
// or unknown.
std::optional<std::uint64_t> TakeUnit(std::string_view& text) {
    size_t i = 0;
    for (; i < text.size() && text[i] != '.' && !IsDigit(text[i]); ++i) {
    }
    const std::optional<std::uint64_t> unit = UnitNanoseconds(text.substr(0, i));
    text.remove_prefix(i);
    return unit;
}

// The number of `unit`s in nanoseconds; nothing beyond the range.
std::optional<std::uint64_t> InNanoseconds(const DurationNumber& number, std::uint64_t unit) {
    if (number.whole > kLimit / unit) {
        return std::nullopt;
    }
    std::uint64_t nanoseconds = number.whole * unit;
    if (number.fraction > 0) {
        // Below one unit, so the product stays far inside the 64-bit range.
        nanoseconds += static_cast<std::uint64_t>(static_cast<double>(number.fraction) *
                                                  (static_cast<double>(unit) / number.scale));
        if (nanoseconds > kLimit) {
            return std::nullopt;
        }
    }
    return nanoseconds;
}

}  // namespace

std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text == "0") {
        return std::chrono::nanoseconds(0);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    while (!text.empty()) {
        const std::optional<DurationNumber> number = TakeNumber(text);
        if (!number) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> unit = TakeUnit(text);
        if (!unit) {
            return std::nullopt;  // missing or unknown unit
        }
        const std::optional<std::uint64_t> part = InNanoseconds(*number, *unit);
        if (!part || *part > kLimit - total) {
            return std::nullopt;
        }
        total += *part;
    }
    if (negative) {
        return std::chrono::nanoseconds(static_cast<std::int64_t>(0 - total));
    }
    if (total > kLimit - 1) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(static_cast<std::int64_t>(total));
}

std::chrono::nanoseconds CacheDurationFromText(const char* text) {
    if (text == nullptr) {
        return kDefaultCacheDuration;
    }
    return ParseDuration(text).value_or(kDefaultCacheDuration);
}

std::chrono::nanoseconds CacheDurationFromEnvironment() {
    return CacheDurationFromText(std::getenv(kCacheDurationVariable));
}

}  // namespace vendlore
