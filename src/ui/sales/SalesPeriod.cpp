// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesPeriod.h"

#include <QDateTime>
#include <utility>

namespace vendlore {

// Turns a period into local calendar days, and days into the Unix seconds that bound them. An
// invalid day means an open end throughout and becomes nullopt in StartOf and EndOf.
PeriodDays DaysOf(Period period, QDate today, QDate from, QDate to) {
    switch (period) {
        // Today counts as one of the seven days, hence 6; the next two work alike.
        case Period::Last7Days: return {today.addDays(-6), today};
        case Period::Last30Days: return {today.addDays(-29), today};
        case Period::Last90Days: return {today.addDays(-89), today};
        case Period::ThisYear: return {QDate(today.year(), 1, 1), today};
        case Period::Everything: return {};
        case Period::Range:
            // With one end open there is no order to put right.
            if (from.isValid() && to.isValid() && to < from) {
                std::swap(from, to);
            }
            return {from, to};
    }
    return {};
}

std::optional<int64_t> StartOf(QDate first) {
    if (!first.isValid()) {
        return std::nullopt;
    }
    return first.startOfDay().toSecsSinceEpoch();
}

std::optional<int64_t> EndOf(QDate last) {
    if (!last.isValid()) {
        return std::nullopt;
    }
    // Adds a calendar day rather than 86,400 seconds, as a day with a clock change is shorter or
    // longer.
    return last.addDays(1).startOfDay().toSecsSinceEpoch();
}

bool ShowsWeeks(QDate first, QDate last) {
    // daysTo leaves out the first day, so weeks begin at 93 days counting both ends; the last 90
    // days give 89 and stay days. An open end never gives weeks.
    return first.isValid() && last.isValid() && first.daysTo(last) >= 92;
}

}  // namespace vendlore
