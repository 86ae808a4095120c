// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <cstdint>

#include "core/history/SalesHistory.h"

namespace vendlore {

// A whole number with its thousands grouped ("1,234,567"), whatever the locale omits; exact
// for every sum of gold.
QString Grouped(Gold number);
QString Grouped(double number, int decimals);

// The average gold per item, gold / quantity, exactly rounded: with two decimals below 10
// ("3.88"), none from 10 on ("1,250"); "0" for no quantity.
QString AverageText(Gold gold, Gold quantity);

// A text that sorts, compared character by character, as the numbers do.
QString SortKey(Gold number);

// "4 receipts — 2,050 gold in all: 1,550 from sales, 500 on buys".
QString SummaryText(const SalesSummary& summary);

// A receipt's time as the table shows it; an approximate one begins with "≈ ".
QString ShownTime(const SalesRow& row);
// Why the time reads as it does: the date as the mail wrote it, or why it is approximate.
QString TimeToolTip(const SalesRow& row);

// "Sold", "Bought", or empty for a receipt without an order type.
QString ShownOrderType(const std::string& orderType);

}  // namespace vendlore
