// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/ChartLayout.h"

#include <algorithm>

#include "ui/sales/ChartTexts.h"

namespace vendlore {
namespace {

// The legend's entries side by side, wrapping where the width ends; returns its bottom.
int PlaceLegend(const ChartSeries& series, const QFontMetrics& metrics, ChartLayout& layout) {
    const int line = metrics.lineSpacing();
    const int pad = metrics.averageCharWidth();
    // Sample, gaps and rows all derive from the font, so the legend grows with it.
    const int sample = 2 * metrics.height();
    int x = pad;
    int y = pad / 2;
    for (const bool sold : {true, false}) {
        if (!series.shows(sold)) {
            continue;
        }
        const int text = metrics.horizontalAdvance(ChartLineName(series, sold));
        // The first entry of a row is placed even if too wide, since wrapping would only leave an
        // empty row. With pad 8, sample 32, texts of 60 and width 200, the second entry starts at
        // 120 and would end at 216, past 192, so it wraps.
        if (x > pad && x + sample + pad / 2 + text > layout.width - pad) {
            x = pad;
            y += line;
        }
        layout.legend.push_back(
            {sold, QRect(x, y, sample, line), QRect(x + sample + pad / 2, y, text, line)});
        x += sample + pad / 2 + text + 2 * pad;
    }
    return layout.legend.empty() ? y : y + line;
}

}  // namespace

// The order matters: PlaceLegend reads the width, the legend's bottom fixes the plot's height, the
// height decides the gold steps, and their widest label sets the plot's left edge, on which the
// time ticks' room depends.
ChartLayout LayOutChart(const ChartSeries& series, const QFontMetrics& metrics, QSize size) {
    const int line = metrics.lineSpacing();
    const int pad = metrics.averageCharWidth();
    const auto textWidth = [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text);
    };
    ChartLayout layout;
    layout.width = size.width();
    layout.lineWidth = std::max(2, line / 8);
    layout.tickLength = std::max(3, pad / 2);

    // Gold steps, as many as fit one above the other with half a line between them; the top
    // label, half a line below the legend, names the unit.
    const int top = PlaceLegend(series, metrics, layout) + line;
    const int bottom = size.height() - pad / 2 - line - layout.tickLength;
    const int plotHeight = std::max(1, bottom - top);
    // Each label needs one and a half lines: with a line of 16, a plot 120 high gets 240 / 48 = 5
    // steps, and one 240 high is cut from 10 to 8.
    layout.gold = GoldScaleFor(series.highest, std::clamp(plotHeight * 2 / (3 * line), 1, 8));
    // Long numbers take a quarter of the width at most.
    layout.goldLabels = GoldLabels(layout.gold, size.width() / 4, textWidth);
    int widest = 0;
    for (const QString& label : layout.goldLabels) {
        widest = std::max(widest, textWidth(label));
    }
    const int left = pad + widest + pad;
    const int right = size.width() - 2 * pad;
    layout.plot = QRect(QPoint(left, top), QPoint(std::max(left + 1, right), top + plotHeight));

    const int stride = series.strideDays();
    // At least 1, because xOfDay divides by it. Ten steps of 7 days span 70.
    layout.axisDays = std::max(1, static_cast<int>(series.steps.size()) * stride);
    if (series.first.isValid() && !series.steps.empty()) {
        layout.ticks = TimeTicksFor(series.first, series.first.addDays(layout.axisDays - 1),
                                    layout.plot.width(), textWidth, 2 * pad, stride);
    }
    return layout;
}

int ChartStepAt(const ChartSeries& series, const ChartLayout& layout, QPoint point) {
    if (series.steps.empty() || point.y() < layout.plot.top() || point.y() > layout.plot.bottom() ||
        point.x() < layout.plot.left() || point.x() > layout.plot.right()) {
        return -1;
    }
    // Steps share the width equally: 75 pixels into a plot 300 wide with 30 steps gives 0.25 * 30
    // = 7.5, so step 7.
    const double share =
        static_cast<double>(point.x() - layout.plot.left()) / std::max(1, layout.plot.width());
    const int count = static_cast<int>(series.steps.size());
    return std::clamp(static_cast<int>(share * count), 0, count - 1);
}

}  // namespace vendlore
