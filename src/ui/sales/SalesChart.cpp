#include "ui/sales/SalesChart.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLocale>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "platform/appearance/Theme.h"

namespace vendlore {
namespace {

// Noon, so that a daylight-saving change never moves a point to the neighbouring day.
qreal At(QDate day) {
    return static_cast<qreal>(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch());
}

// The least of 1, 2, 2.5 and 5 times a power of ten that is at least `step`: round labels.
double RoundStep(double step) {
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (factor * power >= step) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

QColor BuysColor(ThemeVariant variant) {
    return variant == ThemeVariant::Dark ? QColor(0xFF, 0xB3, 0x4D) : QColor(0xC4, 0x62, 0x00);
}

}  // namespace

SalesChart::SalesChart(QWidget* parent)
    : QChartView(parent),
      sold_(new QLineSeries),
      bought_(new QLineSeries),
      time_(new QDateTimeAxis),
      gold_(new QValueAxis) {
    setObjectName(QStringLiteral("salesChart"));
    setAccessibleName(QStringLiteral("Gold per day"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // nothing in it takes input
    sold_->setName(QStringLiteral("Gold of sales per day"));
    bought_->setName(QStringLiteral("Gold of buys per day"));

    QChart* chart = this->chart();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->addSeries(sold_);
    chart->addSeries(bought_);
    chart->addAxis(time_, Qt::AlignBottom);
    chart->addAxis(gold_, Qt::AlignLeft);
    for (QLineSeries* series : {sold_, bought_}) {
        series->attachAxis(time_);
        series->attachAxis(gold_);
    }
    // Gold in the reader's grouping; the C locale would print 1200000 unseparated.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    chart->setLocale(locale);
    chart->setLocalizeNumbers(true);
    gold_->setLabelFormat(QStringLiteral("%.0f"));
    gold_->setMin(0);
    chart->legend()->setAlignment(Qt::AlignTop);
    applyLook();
}

void SalesChart::setBuckets(const std::vector<ChartBucket>& buckets, Step step, QDate first,
                            QDate last, bool showSold, bool showBought) {
    step_ = step;
    const int stride = step == Step::Week ? 7 : 1;
    QList<QPointF> sold;
    QList<QPointF> bought;
    int64_t highest = 0;
    auto bucket = buckets.begin();
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(stride)) {
        int64_t soldGold = 0;
        int64_t boughtGold = 0;
        // Buckets before `first` or off the stride fold into the step they fall in.
        while (bucket != buckets.end() && bucket->start < day.addDays(stride)) {
            soldGold += bucket->sold;
            boughtGold += bucket->bought;
            ++bucket;
        }
        sold.append(QPointF(At(day), static_cast<qreal>(soldGold)));
        bought.append(QPointF(At(day), static_cast<qreal>(boughtGold)));
        highest = std::max({highest, showSold ? soldGold : 0, showBought ? boughtGold : 0});
    }
    sold_->replace(showSold ? sold : QList<QPointF>());
    bought_->replace(showBought ? bought : QList<QPointF>());
    for (QLegendMarker* marker : chart()->legend()->markers()) {
        marker->setVisible(marker->series() == sold_ ? showSold : showBought);
    }
    const bool few = sold.size() <= 31;
    sold_->setPointsVisible(few);
    bought_->setPointsVisible(few);

    QDate end = last.isValid() ? last : first;
    QDate start = first.isValid() ? first : end;
    if (start >= end) {  // one point: a day either side, so it is not on the frame
        start = start.addDays(-1);
        end = end.addDays(1);
    }
    time_->setRange(QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(23, 59)));
    // Days name their year when the range crosses the turn of a year.
    if (start.daysTo(end) > 366) {
        time_->setFormat(QStringLiteral("MMM yyyy"));
    } else if (start.year() != end.year()) {
        time_->setFormat(QStringLiteral("MMM d yyyy"));
    } else {
        time_->setFormat(QStringLiteral("MMM d"));
    }
    // The legend says what a point is; axis titles would take rows the plot needs more.
    const QString per =
        step == Step::Week ? QStringLiteral(" per week") : QStringLiteral(" per day");
    sold_->setName(QStringLiteral("Gold of sales") + per);
    bought_->setName(QStringLiteral("Gold of buys") + per);
    highest_ = highest;
    setAccessibleName(step == Step::Week ? QStringLiteral("Gold per week")
                                         : QStringLiteral("Gold per day"));
    fitTicks();
}

void SalesChart::changeEvent(QEvent* event) {
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        applyLook();
    }
}

void SalesChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    fitTicks();
}

void SalesChart::applyLook() {
    const QPalette colors = palette();
    const QColor ink = colors.color(QPalette::Text);
    const QColor base = colors.color(QPalette::Base);
    QColor grid = ink;
    grid.setAlpha(40);
    QChart* chart = this->chart();
    setBackgroundBrush(base);
    chart->setBackgroundBrush(base);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->setLabelColor(ink);
    chart->legend()->setFont(font());
    QFont title = font();
    title.setBold(true);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(time_), static_cast<QAbstractAxis*>(gold_)}) {
        axis->setLabelsColor(ink);
        axis->setLabelsFont(font());
        axis->setTitleBrush(ink);
        axis->setTitleFont(font());
        axis->setLinePenColor(colors.color(QPalette::Mid));
        axis->setGridLineColor(grid);
    }
    const ThemeVariant variant = VariantOfPalette(colors);
    QPen soldPen(colors.color(QPalette::Highlight), 2);
    QPen boughtPen(BuysColor(variant), 2);
    sold_->setPen(soldPen);
    bought_->setPen(boughtPen);
    fitTicks();
}

// As many date labels as fit side by side with room between them, and gold labels one above
// the other.
void SalesChart::fitTicks() {
    const QFontMetrics metrics(font());
    const int label = metrics.horizontalAdvance(
        QDateTime(QDate(2024, 9, 30), QTime(0, 0)).toString(time_->format()));
    const int room = std::max(1, width() - 8 * metrics.averageCharWidth());
    time_->setTickCount(std::clamp(room / (label * 2), 2, 12));
    // Round gold steps, few enough in a low chart that no label is cut short; the legend and
    // the date labels take about half of the chart's height.
    const int steps = std::clamp(height() / (4 * metrics.lineSpacing()), 1, 5);
    const double step = RoundStep(static_cast<double>(std::max<int64_t>(highest_, 10)) / steps);
    gold_->setTickCount(steps + 1);
    gold_->setRange(0, step * steps);
}

}  // namespace vendlore
