// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace vendlore {

enum class Period { Last7Days, Last30Days, Last90Days, ThisYear, Everything, Range };

struct PeriodOption {
    Period period;
    const char* label;
    const char* stored;  // its name in the preference store
};
// In the order they are offered.
inline constexpr std::array<PeriodOption, 6> kPeriodOptions{{
    {Period::Last7Days, "Last 7 days", "last7days"},
    {Period::Last30Days, "Last 30 days", "last30days"},
    {Period::Last90Days, "Last 90 days", "last90days"},
    {Period::ThisYear, "This year", "thisYear"},
    {Period::Everything, "Everything", "everything"},
    {Period::Range, "From\u2013to", "range"},
}};

// The local days a period covers, both included; unbounded ends stay invalid.
struct PeriodDays {
    QDate first;
    QDate last;
};

// `from` and `to` count only for a range; a range given backwards is read the right way round.
PeriodDays DaysOf(Period period, QDate today, QDate from = {}, QDate to = {});

// Unix seconds of the first day's local midnight and of the midnight after the last day.
std::optional<int64_t> StartOf(QDate first);
std::optional<int64_t> EndOf(QDate last);

// Days are too many to read one by one past about three months: the chart shows weeks then.
bool ShowsWeeks(QDate first, QDate last);

}  // namespace vendlore
