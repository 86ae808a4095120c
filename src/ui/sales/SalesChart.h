#pragma once

#include <QDate>
#include <QRect>
#include <QWidget>
#include <vector>

#include "core/history/Gold.h"
#include "ui/sales/ChartColors.h"
#include "ui/sales/ChartTicks.h"

namespace vendlore {

// Gold of one day or one week (the day it starts).
struct ChartBucket {
    QDate start;
    Gold sold = 0;
    Gold bought = 0;
};

// Gold per day or week as two lines, sales and buys, drawn with QPainter: round gold steps,
// date marks that fit, a legend, and the figures of the day or week under the pointer as its
// tooltip. Colours and fonts come from the widget's palette and font at each paint, so the
// chart follows a theme or scale change while it is shown. Its accessible description says
// in words what the lines show.
class SalesChart : public QWidget {
    Q_OBJECT

public:
    enum class Step { Day, Week };

    explicit SalesChart(QWidget* parent = nullptr);

    // `buckets` are in date order; each folds into the step of [first, last] it falls in, and
    // steps without a bucket read as zero. A line not shown is empty and has no legend entry.
    void setBuckets(const std::vector<ChartBucket>& buckets, Step step, QDate first, QDate last,
                    bool showSold, bool showBought);

    // What is drawn: a value per step, empty for a line not shown.
    std::vector<Gold> soldLine() const { return lineOf(true); }
    std::vector<Gold> boughtLine() const { return lineOf(false); }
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
    struct Layout;
    Layout layout() const;
    int placeLegend(Layout& layout) const;
    bool shows(bool sold) const { return sold ? showSold_ : showBought_; }
    std::vector<Gold> lineOf(bool sold) const;
    int stepAt(QPoint point, const Layout& layout) const;
    QString figuresOf(int step) const;
    QString describe() const;
    QString lineName(bool sold) const;
    void paintLegend(QPainter& painter, const Layout& layout, const ChartLook& look) const;
    void paintAxes(QPainter& painter, const Layout& layout, const ChartLook& look) const;
    void paintLines(QPainter& painter, const Layout& layout, const ChartLook& look) const;

    std::vector<ChartBucket> steps_;  // one per step from first_
    Step step_ = Step::Day;
    QDate first_;
    bool showSold_ = false;
    bool showBought_ = false;
    double highest_ = 0;  // the highest point shown
    int hovered_ = -1;    // the step under the pointer
};

}  // namespace vendlore
