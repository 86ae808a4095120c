// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <QRect>
#include <QWidget>
#include <vector>

#include "core/history/Gold.h"
#include "ui/sales/ChartColors.h"
#include "ui/sales/ChartLayout.h"
#include "ui/sales/ChartSeries.h"
#include "ui/sales/ChartTicks.h"

namespace vendlore {

// Gold per day or week as two lines, sales and buys, drawn with QPainter: round gold steps,
// date marks that fit, a legend, and the figures of the day or week under the pointer as its
// tooltip. Colours and fonts come from the widget's palette and font at each paint, so the
// chart follows a theme or scale change while it is shown. Its accessible description says
// in words what the lines show. The widget holds the state and answers the pointer; what it
// shows is folded in ChartSeries.cpp, laid out in ChartLayout.cpp, drawn in ChartPainting.cpp
// and told in words in ChartTexts.cpp.
class SalesChart : public QWidget {
    Q_OBJECT

public:
    using Step = ChartStep;

    explicit SalesChart(QWidget* parent = nullptr);

    // `buckets` are in date order; each folds into the step of [first, last] it falls in, and
    // steps without a bucket read as zero. A line not shown is empty and has no legend entry.
    void setBuckets(const std::vector<ChartBucket>& buckets, Step step, QDate first, QDate last,
                    bool showSold, bool showBought);

    // What is drawn: a value per step, empty for a line not shown.
    std::vector<Gold> soldLine() const { return series_.line(true); }
    std::vector<Gold> boughtLine() const { return series_.line(false); }
    // Where the lines are drawn, at the present size and font.
    QRect plotRect() const;
    GoldScale goldScale() const;
    TimeTicks timeTicks() const;
    ChartLook look() const { return ChartLookOf(palette()); }
    // The figures of the step under `point`, as its tooltip reads; empty off the plot.
    QString figuresAt(QPoint point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ChartLayout layout() const;

    ChartSeries series_;
    int hovered_ = -1;  // the step under the pointer
};

}  // namespace vendlore
