// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/ChartPainting.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/sales/ChartTexts.h"

namespace vendlore {
namespace {

// Paints a chart from positions worked out beforehand by the layout: legend first, then axes and
// grid, then the lines, so that the data lies over the grid. The layout must come from the same
// series, because ticks are placed by their distance from the series' first day and each line has
// one point per step. The helpers set the pens they need before drawing and leave the last one on
// the painter; the clip is confined to PaintLines by save and restore.
constexpr int kDotsUpTo = 31;  // points are marked while there are few enough to tell apart

QPen LinePen(const QColor& color, int width, bool sold) {
    QPen pen(color, width);
    // Other caps would lengthen each dash at both ends and narrow the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (!sold) {
        pen.setStyle(Qt::DashLine);  // told apart without colour too
    }
    return pen;
}

void PaintLegend(QPainter& painter, const ChartSeries& series, const ChartLayout& layout,
                 const ChartLook& look) {
    for (const ChartLayout::Entry& entry : layout.legend) {
        painter.setPen(LinePen(entry.sold ? look.sold : look.bought, layout.lineWidth, entry.sold));
        const int y = entry.sample.center().y();
        painter.drawLine(entry.sample.left(), y, entry.sample.right(), y);
        painter.setPen(look.ink);
        painter.drawText(entry.text, Qt::AlignLeft | Qt::AlignVCenter,
                         ChartLineName(series, entry.sold));
    }
}

void PaintAxes(QPainter& painter, const ChartSeries& series, const ChartLayout& layout,
               const ChartLook& look, const QFontMetrics& metrics) {
    const QRect& plot = layout.plot;
    const int pad = metrics.averageCharWidth();
    // Runs through count itself: 5 steps of 100 give six labels, 0 to 500, so goldLabels must hold
    // count + 1 entries.
    for (int k = 0; k <= layout.gold.count; ++k) {
        const double value = k * layout.gold.step;
        const int y = static_cast<int>(std::lround(layout.yOf(value)));
        if (k > 0) {
            painter.setPen(look.grid);
            painter.drawLine(plot.left(), y, plot.right(), y);
        }
        painter.setPen(look.ink);
        const QRect label(0, y - metrics.lineSpacing() / 2, plot.left() - pad,
                          metrics.lineSpacing());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         layout.goldLabels[static_cast<size_t>(k)]);
    }
    QColor axis = look.ink;
    axis.setAlpha(160);
    painter.setPen(axis);
    // One below the plot's bottom is where yOf puts 0 gold, so the axis doubles as the zero line
    // and the loop above draws no grid line there.
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);

    const double perDay = static_cast<double>(plot.width()) / layout.axisDays;
    for (const TimeTick& tick : layout.ticks.ticks) {
        const double days = static_cast<double>(series.first.daysTo(tick.day));
        const int x = static_cast<int>(std::lround(layout.xOfDay(days)));
        painter.setPen(look.grid);
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(axis);
        painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 1 + layout.tickLength);
        // A day's label under the day, a month's from where it begins; never past the edges.
        const int textWidth = metrics.horizontalAdvance(tick.label);
        // With 10 pixels per day, a tick at 100 and a label 24 wide, a day's label starts at 100 +
        // 5 - 12 = 93; otherwise, with a tick length of 4, it starts at 102.
        const double start = layout.ticks.unit == TickUnit::Day ? x + perDay / 2 - textWidth / 2.0
                                                                : x + layout.tickLength / 2.0;
        // The inner max keeps the upper bound from falling below 0 when a label is wider than the
        // chart, which std::clamp does not allow.
        const int left = std::clamp(static_cast<int>(std::lround(start)), 0,
                                    std::max(0, layout.width - textWidth));
        painter.setPen(look.ink);
        painter.drawText(QRect(left, plot.bottom() + 1 + layout.tickLength, textWidth + 1,
                               metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, tick.label);
    }
}

void PaintLines(QPainter& painter, const ChartSeries& series, const ChartLayout& layout,
                const ChartLook& look, int hovered) {
    const std::vector<ChartBucket>& steps = series.steps;
    if (steps.empty()) {
        return;
    }
    const double stride = series.strideDays();
    const auto pointOf = [&](size_t k, Gold gold) {
        // The half puts a point in the middle of its step, matching the spans ChartStepAt tells
        // apart: step 2 of 7 days lies at day 17.5.
        return QPointF(layout.xOfDay((static_cast<double>(k) + 0.5) * stride),
                       layout.yOf(static_cast<double>(gold)));
    };
    // Drawn before the lines so that it stays beneath them; only the x of the point is used, so
    // the gold passed is irrelevant.
    if (hovered >= 0) {
        QColor marker = look.ink;
        marker.setAlpha(90);
        painter.setPen(QPen(marker, 1));
        const double x = pointOf(static_cast<size_t>(hovered), 0).x();
        painter.drawLine(QPointF(x, layout.plot.top()), QPointF(x, layout.plot.bottom()));
    }
    painter.save();
    // Widened so that dots on the plot's edge stay whole: at line width 2 the hovered dot's radius
    // is 5 and the margin 6.
    painter.setClipRect(layout.plot.adjusted(-layout.lineWidth * 3, -layout.lineWidth * 3,
                                             layout.lineWidth * 3, layout.lineWidth * 3));
    const bool dots = steps.size() <= kDotsUpTo;
    // The dashed line comes second, so where both coincide the solid one shows through its gaps.
    for (const bool sold : {true, false}) {
        if (!series.shows(sold)) {
            continue;
        }
        const QColor color = sold ? look.sold : look.bought;
        QPainterPath path;
        for (size_t k = 0; k < steps.size(); ++k) {
            const QPointF point = pointOf(k, GoldOf(steps[k], sold));
            k == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        painter.setPen(LinePen(color, layout.lineWidth, sold));
        // Needed on the second pass, where the brush still holds the first line's dot colour and
        // drawPath would fill the area under the path.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (size_t k = 0; k < steps.size(); ++k) {
            const bool isHovered = static_cast<int>(k) == hovered;
            // The hovered step gets its larger dot even when there are too many steps to mark them
            // all.
            if (dots || isHovered) {
                const double radius = layout.lineWidth * (isHovered ? 2.5 : 1.5);
                painter.drawEllipse(pointOf(k, GoldOf(steps[k], sold)), radius, radius);
            }
        }
    }
    painter.restore();
}

}  // namespace

// The metrics must belong to the painter's font and be those the layout was made with, or labels
// no longer fit the places reserved for them.
void PaintChart(QPainter& painter, const ChartSeries& series, const ChartLayout& layout,
                const ChartLook& look, const QFontMetrics& metrics, int hovered) {
    PaintLegend(painter, series, layout, look);
    PaintAxes(painter, series, layout, look, metrics);
    PaintLines(painter, series, layout, look, hovered);
}

}  // namespace vendlore
