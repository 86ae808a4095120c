// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "gui_support/QtPrinters.h"
#include "ui/sales/SalesNumbers.h"

namespace vendlore {
namespace {

// Checks the text and sort keys made from gold amounts. Each table pairs inputs with the exact
// text expected from `Grouped` or `AverageText`; the sort test walks one ascending list through
// `SortKey`. Many rows are built from the two 64-bit limits, because `Gold` must also hold totals
// beyond them.
constexpr Gold kMax64 = std::numeric_limits<int64_t>::max();
constexpr Gold kMin64 = std::numeric_limits<int64_t>::min();

TEST(SalesNumbers, GroupedIsExactPastTheLimitsOf64Bits) {
    const struct {
        Gold number;
        const char* shown;
    } rows[] = {
        {0, "0"},
        {999, "999"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {kMax64, "9,223,372,036,854,775,807"},
        {kMin64, "-9,223,372,036,854,775,808"},
        {kMax64 + 1, "9,223,372,036,854,775,808"},
        {12 * kMax64, "110,680,464,442,257,309,684"},
        {-12 * kMax64, "-110,680,464,442,257,309,684"},
        {1000 * kMax64, "9,223,372,036,854,775,807,000"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Grouped(row.number), row.shown);
    }
}

// Ten is the boundary between the two formats, judged on the exact quotient: 99999 / 10000 is
// below ten, so it keeps two decimals even though rounding makes it 10.00.
TEST(SalesNumbers, AveragesAreExactWithTwoDecimalsBelowTen) {
    const struct {
        Gold gold;
        Gold quantity;
        const char* shown;
    } rows[] = {
        {7, 4, "1.75"},
        {3, 2, "1.50"},
        {159, 41, "3.88"},
        {95, 10, "9.50"},
        {99999, 10000, "10.00"},  // 9.9999: below ten, rounded up
        {100, 10, "10"},
        {21, 2, "11"},  // 10.5
        {1000, 4, "250"},
        {12345678, 1, "12,345,678"},
        {12 * kMax64, 96, "1,152,921,504,606,846,976"},  // ...975.875
        {12 * kMax64, 12 * kMax64, "1.00"},
        {-3, 2, "-1.50"},
        {-1, 2, "-0.50"},
        {-40, 0, "0"},  // no quantity
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(AverageText(row.gold, row.quantity), row.shown);
    }
}

// Comparing neighbours is enough, since the list ascends. Keys ordered as plain digits would fail
// here, putting 10 before 9 and -1000 after -999.
TEST(SalesNumbers, SortKeysSortAsTheNumbers) {
    const std::vector<Gold> numbers = {
        -12 * kMax64, kMin64, -1000, -999, -1, 0, 1, 9, 10, 999, kMax64, kMax64 + 1, 12 * kMax64};
    for (size_t k = 1; k < numbers.size(); ++k) {
        EXPECT_LT(SortKey(numbers[k - 1]), SortKey(numbers[k])) << k;
    }
}

}  // namespace
}  // namespace vendlore
