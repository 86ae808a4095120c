// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesSnapshot.h"

#include <QDateTime>
#include <algorithm>
#include <map>

#include "ui/sales/SalesPeriod.h"

namespace vendlore {

// Turns a snapshot's sold and bought buckets into one chart entry per local calendar day, then
// settles the range and step the chart draws with. Buckets from both lists that fall on the same
// day are added into one entry, and the map's ordering puts the days in date order.
ChartDays ChartDaysOf(const SalesSnapshot& snapshot, QDate first, QDate last, QDate today) {
    const auto dayOf = [](int64_t seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds).date();
    };
    std::map<QDate, ChartBucket> merged;
    for (const GoldBucket& bucket : snapshot.soldDays) {
        merged[dayOf(bucket.start)].sold += bucket.gold;
    }
    for (const GoldBucket& bucket : snapshot.boughtDays) {
        merged[dayOf(bucket.start)].bought += bucket.gold;
    }
    ChartDays days;
    days.buckets.reserve(merged.size());
    for (auto& [day, bucket] : merged) {
        bucket.start = day;
        days.buckets.push_back(bucket);
    }
    const bool none = days.buckets.empty();
    // With no buckets, `today` stands in for a missing bound, since front() and back() need a
    // non-empty vector.
    days.first = first.isValid() ? first : none ? today : days.buckets.front().start;
    days.last = last.isValid() ? last : none ? today : days.buckets.back().start;
    if (ShowsWeeks(days.first, days.last)) {
        days.step = SalesChart::Step::Week;
        // A Wednesday is day 3, so it moves by -2 to Monday; a Monday moves by 0. The last day is
        // left as it is.
        days.first = days.first.addDays(1 - days.first.dayOfWeek());  // weeks start on Monday
    }
    return days;
}

}  // namespace vendlore
