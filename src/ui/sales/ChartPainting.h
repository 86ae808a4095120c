// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFontMetrics>
#include <QPainter>

#include "ui/sales/ChartColors.h"
#include "ui/sales/ChartLayout.h"
#include "ui/sales/ChartSeries.h"

namespace vendlore {

// Draws the legend, the axes with their labels and grid, and the lines, marking the step
// `hovered` (-1: none), onto a painter that has the chart's font and its background filled.
void PaintChart(QPainter& painter, const ChartSeries& series, const ChartLayout& layout,
                const ChartLook& look, const QFontMetrics& metrics, int hovered);

}  // namespace vendlore
