// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include "ui/sales/ChartSeries.h"

namespace vendlore {

// "Gold of sales per day": a line's legend entry.
QString ChartLineName(const ChartSeries& series, bool sold);
// The date and figures of one step, as its tooltip reads.
QString ChartStepFigures(const ChartSeries& series, int step);
// What a screen reader says of the chart: the period, and each line's total and best step.
QString DescribeChart(const ChartSeries& series);

}  // namespace vendlore
