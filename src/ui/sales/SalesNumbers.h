#pragma once

#include <QString>
#include <cstdint>

#include "core/history/SalesHistory.h"

namespace vendlore {

// A whole number with its thousands grouped ("1,234,567"), whatever the locale omits.
QString Grouped(int64_t number);
QString Grouped(double number, int decimals);

// "4 receipts — 2,050 gold in all: 1,550 from sales, 500 on buys".
QString SummaryText(const SalesSummary& summary);

// A receipt's time as the table shows it; an approximate one begins with "≈ ".
QString ShownTime(const SalesRow& row);
// Why the time reads as it does: the date as the mail wrote it, or why it is approximate.
QString TimeToolTip(const SalesRow& row);

// "Sold", "Bought", or empty for a receipt without an order type.
QString ShownOrderType(const std::string& orderType);

}  // namespace vendlore
