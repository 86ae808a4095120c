// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/ChartSeries.h"

#include <algorithm>

namespace vendlore {

// Turns dated gold totals into evenly spaced steps for a chart. FoldBuckets builds the series in
// one forward pass over the buckets, and line later reads one set of figures back through GoldOf,
// where true picks sales and false buys.
Gold GoldOf(const ChartBucket& bucket, bool sold) {
    return sold ? bucket.sold : bucket.bought;
}

std::vector<Gold> ChartSeries::line(bool sold) const {
    std::vector<Gold> line;
    if (shows(sold)) {
        for (const ChartBucket& bucket : steps) {
            line.push_back(GoldOf(bucket, sold));
        }
    }
    return line;
}

ChartSeries FoldBuckets(const std::vector<ChartBucket>& buckets, ChartStep step, QDate first,
                        QDate last, bool showSold, bool showBought) {
    ChartSeries series;
    series.step = step;
    // Without a valid first the series is the single step at last; with neither valid the loop
    // never runs and steps stays empty.
    series.first = first.isValid() ? first : last;
    series.showSold = showSold;
    series.showBought = showBought;
    const int stride = series.strideDays();
    auto bucket = buckets.begin();
    // A weekly step may run past last: from the 1st to the 10th, steps start on the 1st and 8th,
    // and the second takes buckets up to the 14th.
    for (QDate day = series.first; day.isValid() && day <= last; day = day.addDays(stride)) {
        ChartBucket shown{day, 0, 0};
        // Buckets before `first` or off the stride fold into the step they fall in.
        while (bucket != buckets.end() && bucket->start < day.addDays(stride)) {
            shown.sold += bucket->sold;
            shown.bought += bucket->bought;
            ++bucket;
        }
        // A hidden line does not raise the highest point, though its figures are still kept in the
        // steps.
        series.highest = std::max({series.highest, showSold ? static_cast<double>(shown.sold) : 0.0,
                                   showBought ? static_cast<double>(shown.bought) : 0.0});
        series.steps.push_back(shown);
    }
    return series;
}

}  // namespace vendlore
