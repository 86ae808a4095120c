// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/history/Gold.h"

namespace vendlore {
namespace {

// Held as Gold, so that sums such as kMax64 + 1 and 12 * kMax64 are computed in the wider type and
// do not overflow.
constexpr Gold kMax64 = std::numeric_limits<int64_t>::max();
constexpr Gold kMin64 = std::numeric_limits<int64_t>::min();
// Only the top bit is set, which as a signed value is the lowest one. Its complement below has
// every other bit set and is the highest, 2^127 - 1.
constexpr Gold kMin128 = static_cast<Gold>(static_cast<unsigned __int128>(1) << 127);
constexpr Gold kMax128 = ~kMin128;

// kMin128 is the hard case: it has no positive counterpart, so simply negating it to get at the
// digits would overflow.
TEST(Gold, DecimalTextHasEveryDigit) {
    const struct {
        Gold value;
        const char* text;
    } rows[] = {
        {0, "0"},
        {7, "7"},
        {-40, "-40"},
        {kMax64, "9223372036854775807"},
        {kMax64 + 1, "9223372036854775808"},
        {12 * kMax64, "110680464442257309684"},
        {kMin64 * 3, "-27670116110564327424"},
        // The widest of all: 2^127 - 1 and its negative less one.
        {kMax128, "170141183460469231731687303715884105727"},
        {kMin128, "-170141183460469231731687303715884105728"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DecimalText(row.value), row.text);
    }
}

// 7 / 2 is 3.5 and goes to 4, and -3.5 goes to -4 whichever operand carries the sign. 4 / 3 leaves
// 1 of 3, under half, and stays 1. A zero denominator gives 0.
TEST(Gold, RoundedQuotientRoundsHalvesAwayFromZero) {
    const struct {
        Gold numerator;
        Gold denominator;
        Gold quotient;
    } rows[] = {
        {7, 2, 4},
        {-7, 2, -4},
        {7, -2, -4},
        {5, 3, 2},
        {4, 3, 1},
        {159, 41, 4},
        {0, 5, 0},
        {9, 0, 0},                               // no quantity: no average
        {12 * kMax64, 96, 1152921504606846976},  // MAX / 8 = ...975.875
        {kMax64, kMax64, 1},
        {kMax64 * 2 - 1, kMax64 * 2, 1},  // just under one: the remainder is near the limit
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(DecimalText(row.numerator) + " / " + DecimalText(row.denominator));
        // Compared as decimal text, so a failure shows both numbers in full.
        EXPECT_EQ(DecimalText(RoundedQuotient(row.numerator, row.denominator)),
                  DecimalText(row.quotient));
    }
}

}  // namespace
}  // namespace vendlore
