// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/Gold.h"

#include <algorithm>

namespace vendlore {
namespace {

using Magnitude128 = unsigned __int128;

// |value| without overflow: the most negative value has no positive twin in `Gold`.
Magnitude128 Magnitude(Gold value) {
    const auto bits = static_cast<Magnitude128>(value);
    return value < 0 ? Magnitude128{0} - bits : bits;
}

}  // namespace

std::string DecimalText(Gold value) {
    Magnitude128 rest = Magnitude(value);
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(rest % 10)));
        rest /= 10;
    } while (rest != 0);
    if (value < 0) {
        digits.push_back('-');
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

Gold RoundedQuotient(Gold numerator, Gold denominator) {
    if (denominator == 0) {
        return 0;
    }
    const Magnitude128 n = Magnitude(numerator);
    const Magnitude128 d = Magnitude(denominator);
    Magnitude128 quotient = n / d;
    const Magnitude128 remainder = n % d;
    if (remainder >= d - remainder) {  // at least half: 2r >= d, without overflowing 2r
        ++quotient;
    }
    const bool negative = (numerator < 0) != (denominator < 0);
    return negative ? -static_cast<Gold>(quotient) : static_cast<Gold>(quotient);
}

}  // namespace vendlore
