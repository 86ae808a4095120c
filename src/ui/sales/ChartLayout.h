// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

#include "ui/sales/ChartSeries.h"
#include "ui/sales/ChartTicks.h"

namespace vendlore {

// Where everything of the chart goes at a size and font.
struct ChartLayout {
    struct Entry {
        bool sold = true;
        QRect sample;
        QRect text;
    };
    int width = 0;  // the chart's
    std::vector<Entry> legend;
    QRect plot;
    GoldScale gold;
    std::vector<QString> goldLabels;  // from 0 up
    TimeTicks ticks;
    int axisDays = 1;  // days the time axis spans
    int lineWidth = 2;
    int tickLength = 4;

    double xOfDay(double days) const {
        return plot.left() + days * plot.width() / static_cast<double>(axisDays);
    }
    double yOf(double gold) const {
        return plot.bottom() + 1 - gold / this->gold.top() * plot.height();
    }
};

ChartLayout LayOutChart(const ChartSeries& series, const QFontMetrics& metrics, QSize size);

// The step under `point`; -1 off the plot.
int ChartStepAt(const ChartSeries& series, const ChartLayout& layout, QPoint point);

}  // namespace vendlore
