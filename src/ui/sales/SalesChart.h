#pragma once

#include <QDate>
#include <QtCharts/QChartView>
#include <cstdint>
#include <vector>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace vendlore {

// Gold of one day or one week (the day it starts).
struct ChartBucket {
    QDate start;
    int64_t sold = 0;
    int64_t bought = 0;
};

// Gold per day or week as two lines, sales and buys. Colours and fonts come from the widget's
// palette and font, so the chart follows a theme or scale change while it is shown.
class SalesChart : public QChartView {
    Q_OBJECT

public:
    enum class Step { Day, Week };

    explicit SalesChart(QWidget* parent = nullptr);

    // `buckets` are in date order within [first, last]; steps without a bucket read as zero.
    // A line not shown is empty and has no legend entry.
    void setBuckets(const std::vector<ChartBucket>& buckets, Step step, QDate first, QDate last,
                    bool showSold, bool showBought);

    QLineSeries* soldSeries() const { return sold_; }
    QLineSeries* boughtSeries() const { return bought_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLook();
    void fitTicks();

    QLineSeries* sold_;
    QLineSeries* bought_;
    QDateTimeAxis* time_;
    QValueAxis* gold_;
    Step step_ = Step::Day;
    int64_t highest_ = 0;  // the highest point shown
};

}  // namespace vendlore
