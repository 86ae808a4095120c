// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/ChartTexts.h"

#include "ui/sales/SalesNumbers.h"

namespace vendlore {

// Puts a folded chart series into words: a name for each line, the figures of one step, and a
// description of the whole chart. All three read the series without changing it, and word
// themselves by its step, day or week. The last two leave out a line that is switched off.
QString ChartLineName(const ChartSeries& series, bool sold) {
    return (sold ? QStringLiteral("Gold of sales") : QStringLiteral("Gold of buys")) +
           (series.step == ChartStep::Week ? QStringLiteral(" per week")
                                           : QStringLiteral(" per day"));
}

QString ChartStepFigures(const ChartSeries& series, int step) {
    // The index is not checked, so callers must pass one from 0 to below the number of steps;
    // SalesChart drops negative results before calling.
    const ChartBucket& bucket = series.steps[static_cast<size_t>(step)];
    QString text =
        series.step == ChartStep::Week
            ? QStringLiteral("Week of ") + bucket.start.toString(QStringLiteral("MMM d yyyy"))
            : bucket.start.toString(QStringLiteral("dddd, MMM d yyyy"));
    if (series.showSold) {
        text += QStringLiteral("\nSales: ") + Grouped(bucket.sold) + QStringLiteral(" gold");
    }
    if (series.showBought) {
        text += QStringLiteral("\nBuys: ") + Grouped(bucket.bought) + QStringLiteral(" gold");
    }
    return text;
}

QString DescribeChart(const ChartSeries& series) {
    // Must come first, because back() below needs at least one step.
    if (series.steps.empty()) {
        return QStringLiteral("No gold to show.");
    }
    const bool weeks = series.step == ChartStep::Week;
    const QString per = weeks ? QStringLiteral("week") : QStringLiteral("day");
    // The period ends with the last day of the last step, not its start: a week starting on the
    // 8th ends on the 14th.
    const QDate last = series.steps.back().start.addDays(series.strideDays() - 1);
    QString text = QStringLiteral("From %1 to %2, per %3.")
                       .arg(series.first.toString(QStringLiteral("MMM d yyyy")),
                            last.toString(QStringLiteral("MMM d yyyy")), per);
    for (const bool sold : {true, false}) {
        if (!series.shows(sold)) {
            continue;
        }
        Gold total = 0;
        const ChartBucket* best = nullptr;
        for (const ChartBucket& bucket : series.steps) {
            const Gold gold = GoldOf(bucket, sold);
            total += gold;
            // The first step is taken unconditionally, and the strict comparison then keeps the
            // earliest of equal steps: for 5, 9, 9 the second is named.
            if (best == nullptr || gold > GoldOf(*best, sold)) {
                best = &bucket;
            }
        }
        text += QStringLiteral(" %1: %2 gold in all")
                    .arg(sold ? QStringLiteral("Sales") : QStringLiteral("Buys"), Grouped(total));
        // With a total of zero no step stands out, so the sentence ends after the total. Otherwise
        // best is set, since steps is not empty here.
        if (total != 0) {
            const QString when = weeks ? QStringLiteral("in the week of ") : QStringLiteral("on ");
            text += QStringLiteral(", most %1%2 with %3 gold")
                        .arg(when, best->start.toString(QStringLiteral("MMM d yyyy")),
                             Grouped(GoldOf(*best, sold)));
        }
        text += QLatin1Char('.');
    }
    return text;
}

}  // namespace vendlore
