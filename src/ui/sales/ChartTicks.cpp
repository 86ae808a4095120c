// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/ChartTicks.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace vendlore {
namespace {

// Chooses round marks for the two chart axes and writes their labels. For gold, GoldScaleFor picks
// a step and count, and GoldLabels then names each multiple, moving to larger units while the
// labels are too wide. For time, TimeTicksFor tries day strides and then month strides from dense
// to sparse, building marks, naming them and measuring the names until one set fits. Both measure
// text through the caller's width function.
constexpr std::array<int, 5> kDayStrides{1, 2, 3, 7, 14};
// Ascending order matters, since the first stride that fits wins. From 12 up each is a whole
// number of years: 24 is two years, 600 is fifty.
constexpr std::array<int, 10> kMonthStrides{1, 2, 3, 6, 12, 24, 60, 120, 240, 600};

// Every `stride` days from `first`; 7 and more from its first Monday, so weeks line up.
std::vector<QDate> DayMarks(QDate first, QDate last, int stride) {
    QDate day = first;
    if (stride >= 7) {
        // Qt numbers Monday 1 to Sunday 7, so a Monday moves 0 days, a Wednesday (8 - 3) % 7 = 5
        // and a Sunday 1. The result can lie past last, which leaves no marks.
        day = first.addDays((8 - first.dayOfWeek()) % 7);
    }
    std::vector<QDate> marks;
    for (; day <= last; day = day.addDays(stride)) {
        marks.push_back(day);
    }
    return marks;
}

// The first days of months from `first` to `last` whose number, counted from January of
// year 0, is a multiple of `stride`: January, April, July, October for 3.
std::vector<QDate> MonthMarks(QDate first, QDate last, int stride) {
    QDate month(first.year(), first.month(), 1);
    // A range that starts inside a month has its first mark at the next month's start.
    if (month < first) {
        month = month.addMonths(1);
    }
    std::vector<QDate> marks;
    for (; month <= last; month = month.addMonths(1)) {
        // April 2025 gives 2025 * 12 + 3 = 24303, a multiple of 3, so it is a quarter mark.
        // Counting from a fixed year rather than from first keeps marks on the same months when
        // the range moves.
        if ((month.year() * 12 + month.month() - 1) % stride == 0) {
            marks.push_back(month);
        }
    }
    return marks;
}

TimeTicks Labelled(TickUnit unit, int stride, const std::vector<QDate>& marks, bool spansYears) {
    TimeTicks ticks{unit, {}};
    const bool yearsOnly = unit == TickUnit::Month && stride >= 12;
    for (size_t k = 0; k < marks.size(); ++k) {
        // The k == 0 test also keeps marks[k - 1] from being read before the start.
        const bool newYear = spansYears && (k == 0 || marks[k].year() != marks[k - 1].year());
        QString format;
        if (unit == TickUnit::Day) {
            format = newYear ? QStringLiteral("MMM d yyyy") : QStringLiteral("MMM d");
        } else {
            format = yearsOnly ? QStringLiteral("yyyy")
                     : newYear ? QStringLiteral("MMM yyyy")
                               : QStringLiteral("MMM");
        }
        ticks.ticks.push_back({marks[k], marks[k].toString(format)});
    }
    return ticks;
}

// The fewest days between two neighbouring marks; none for a lone mark.
std::optional<qint64> ClosestDays(const std::vector<QDate>& marks) {
    std::optional<qint64> closest;
    for (size_t k = 1; k < marks.size(); ++k) {
        const qint64 days = marks[k - 1].daysTo(marks[k]);
        // On the first pass value_or supplies the gap itself, so the minimum starts from a real
        // distance. Month marks need this search because their gaps differ, such as 28 and 31
        // days.
        closest = std::min(closest.value_or(days), days);
    }
    return closest;
}

// Whether each label ends `gap` pixels before the next begins, at the closest two marks.
bool Fits(const TimeTicks& ticks, double room, const LabelWidth& width, int gap) {
    int widest = 0;
    for (const TimeTick& tick : ticks.ticks) {
        widest = std::max(widest, width(tick.label));
    }
    // Sets the widest label against the tightest spacing, even if they occur at different marks.
    // Marks 7 days apart at 10 pixels a day leave 70, enough for a 50 pixel label and a gap of 12.
    return room >= widest + gap;
}

}  // namespace

// Rounds the least usable step up to a round one. For a highest of 12,500 in 5 steps, least is
// 2,500 and power 1,000; factors 1 and 2 fall short, 2.5 reaches it, and the count is 5.
GoldScale GoldScaleFor(double highest, int maxSteps) {
    const int steps = std::max(1, maxSteps);
    const double reach = std::max(highest, 10.0);  // an empty chart still reads 0 to 10
    const double least = reach / steps;
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    // Stands when even 5 is too small: a least of 7 has power 1 and gets step 10.
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        // The factor 2.5 gives whole gold only from 25 up, so it is skipped at smaller powers.
        const bool whole = factor != 2.5 || power >= 10;
        // The tiny tolerance keeps floating-point error from rejecting a step that matches exactly
        // and jumping to the next one.
        if (whole && factor * power >= least * (1 - 1e-12)) {
            step = factor * power;
            break;
        }
    }
    // With many steps allowed, a reach of 10 could ask for fractions of a gold; one gold is the
    // floor.
    step = std::max(step, 1.0);
    // The same tolerance stops a quotient a hair above 5 from becoming 6 steps.
    const int count = static_cast<int>(std::ceil(reach / step * (1 - 1e-12)));
    return {step, std::clamp(count, 1, steps)};
}

QString GoldLabel(double value) {
    QLocale locale;
    // Clearing the flag makes the separators appear even if the default locale is set to omit
    // them.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 0);
}

std::vector<QString> GoldLabels(const GoldScale& scale, int room, const LabelWidth& width) {
    struct Count {
        double size;
        const char* word;
    };
    constexpr std::array<Count, 7> kCounts{{{1, ""},
                                            {1e6, " million"},
                                            {1e9, " billion"},
                                            {1e12, " trillion"},
                                            {1e15, " quadrillion"},
                                            {1e18, " quintillion"},
                                            {1e21, " sextillion"}}};
    std::vector<QString> labels;
    for (const Count& count : kCounts) {
        // Stops before a unit larger than the top value and keeps the labels of the previous unit.
        // The first unit has size 1 and is not stopped here, so the result holds at least one set,
        // even if too wide.
        if (count.size > 1 && scale.top() < count.size) {
            break;  // no larger count helps
        }
        labels.clear();
        int widest = 0;
        for (int k = 0; k <= scale.count; ++k) {
            const double value = k * scale.step / count.size;
            // A step such as 2.5 million keeps its decimal.
            const bool whole = std::abs(value - std::round(value)) < 1e-9;
            // Zero carries no unit word. A step of 2.5 million with 4 steps reads 0, 2.5 million,
            // 5 million, 7.5 million, 10 million gold.
            QString label =
                k == 0  ? QStringLiteral("0")
                : whole ? GoldLabel(value) + QString::fromLatin1(count.word)
                        : QLocale().toString(value, 'f', 1) + QString::fromLatin1(count.word);
            // Added before measuring, so the extra word counts towards the width.
            if (k == scale.count && k > 0) {
                label += QStringLiteral(" gold");
            }
            widest = std::max(widest, width(label));
            labels.push_back(std::move(label));
        }
        if (widest <= room) {
            break;
        }
    }
    return labels;
}

TimeTicks TimeTicksFor(QDate first, QDate last, int pixels, const LabelWidth& width, int gap,
                       int leastDays) {
    if (!first.isValid() || !last.isValid() || last < first) {
        return {};
    }
    const bool spansYears = first.year() != last.year();
    // Both end days take up room, hence the 1: the 1st to the 10th over 500 pixels is 50 pixels a
    // day.
    const double pixelsPerDay =
        static_cast<double>(std::max(pixels, 0)) / static_cast<double>(first.daysTo(last) + 1);
    // The sparsest marks seen, named only at the end: the dense ones are many.
    struct Marks {
        TickUnit unit = TickUnit::Day;
        int stride = 1;
        std::vector<QDate> days;
    } sparsest;
    const auto fits = [&](TickUnit unit, int stride, std::vector<QDate> marks) {
        if (marks.empty()) {
            return false;
        }
        // Stored before the test, so a rejected set remains as the fallback. An empty set returned
        // earlier and leaves the previous one in place.
        sparsest = {unit, stride, std::move(marks)};
        const std::optional<qint64> closest = ClosestDays(sparsest.days);
        if (!closest) {
            return true;  // a lone label has the axis to itself
        }
        const double room = static_cast<double>(*closest) * pixelsPerDay;
        // Too close for the first label alone: no need to name the others.
        const TimeTicks first = Labelled(unit, stride, {sparsest.days.front()}, spansYears);
        return Fits(first, room, width, gap) &&
               Fits(Labelled(unit, stride, sparsest.days, spansYears), room, width, gap);
    };
    const auto named = [&] {
        return Labelled(sparsest.unit, sparsest.stride, sparsest.days, spansYears);
    };
    for (const int stride : kDayStrides) {
        // A leastDays of 7 rules out strides 1, 2 and 3. Month strides need no such test for
        // weekly points, as no month is shorter than 28 days.
        if (stride >= leastDays && fits(TickUnit::Day, stride, DayMarks(first, last, stride))) {
            return named();
        }
    }
    for (const int stride : kMonthStrides) {
        if (fits(TickUnit::Month, stride, MonthMarks(first, last, stride))) {
            return named();
        }
    }
    // Nothing fitted, so the sparsest set seen is used even if its labels are crowded. If no
    // stride gave a mark, as for a Tuesday to Friday inside one month with leastDays 7, the result
    // has no ticks.
    return named();
}

}  // namespace vendlore
