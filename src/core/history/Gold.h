// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace vendlore {

// A sum of gold. A receipt's price and quantity are 64-bit, so no history that can be stored
// comes near the limits of 128 bits: sums are exact, never saturated.
using Gold = __int128;

// The value in decimal digits, with a leading "-" when negative and no grouping.
std::string DecimalText(Gold value);

// numerator / denominator rounded to the nearest whole number, halves away from zero; 0 when
// the denominator is 0.
Gold RoundedQuotient(Gold numerator, Gold denominator);

}  // namespace vendlore
