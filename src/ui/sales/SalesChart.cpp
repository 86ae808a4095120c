#include "ui/sales/SalesChart.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/sales/SalesNumbers.h"

namespace vendlore {
namespace {

constexpr int kDotsUpTo = 31;  // points are marked while there are few enough to tell apart

int StrideDays(SalesChart::Step step) {
    return step == SalesChart::Step::Week ? 7 : 1;
}

Gold GoldOf(const ChartBucket& bucket, bool sold) {
    return sold ? bucket.sold : bucket.bought;
}

QPen LinePen(const QColor& color, int width, bool sold) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (!sold) {
        pen.setStyle(Qt::DashLine);  // told apart without colour too
    }
    return pen;
}

}  // namespace

// Where everything goes at the present size and font.
struct SalesChart::Layout {
    struct Entry {
        bool sold = true;
        QRect sample;
        QRect text;
    };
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

SalesChart::SalesChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("salesChart"));
    setAccessibleName(QStringLiteral("Gold per day"));
    setFocusPolicy(Qt::NoFocus);  // nothing in it takes input
    setMouseTracking(true);       // for the figures under the pointer
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleDescription(describe());
}

void SalesChart::setBuckets(const std::vector<ChartBucket>& buckets, Step step, QDate first,
                            QDate last, bool showSold, bool showBought) {
    step_ = step;
    first_ = first.isValid() ? first : last;
    showSold_ = showSold;
    showBought_ = showBought;
    steps_.clear();
    highest_ = 0;
    const int stride = StrideDays(step);
    auto bucket = buckets.begin();
    for (QDate day = first_; day.isValid() && day <= last; day = day.addDays(stride)) {
        ChartBucket shown{day, 0, 0};
        // Buckets before `first` or off the stride fold into the step they fall in.
        while (bucket != buckets.end() && bucket->start < day.addDays(stride)) {
            shown.sold += bucket->sold;
            shown.bought += bucket->bought;
            ++bucket;
        }
        highest_ = std::max({highest_, showSold ? static_cast<double>(shown.sold) : 0.0,
                             showBought ? static_cast<double>(shown.bought) : 0.0});
        steps_.push_back(shown);
    }
    hovered_ = -1;
    setAccessibleName(step == Step::Week ? QStringLiteral("Gold per week")
                                         : QStringLiteral("Gold per day"));
    setAccessibleDescription(describe());
    update();
}

std::vector<Gold> SalesChart::lineOf(bool sold) const {
    std::vector<Gold> line;
    if (shows(sold)) {
        for (const ChartBucket& step : steps_) {
            line.push_back(GoldOf(step, sold));
        }
    }
    return line;
}

QString SalesChart::lineName(bool sold) const {
    return (sold ? QStringLiteral("Gold of sales") : QStringLiteral("Gold of buys")) +
           (step_ == Step::Week ? QStringLiteral(" per week") : QStringLiteral(" per day"));
}

// The legend's entries side by side, wrapping where the width ends; returns its bottom.
int SalesChart::placeLegend(Layout& layout) const {
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.lineSpacing();
    const int pad = metrics.averageCharWidth();
    const int sample = 2 * metrics.height();
    int x = pad;
    int y = pad / 2;
    for (const bool sold : {true, false}) {
        if (!shows(sold)) {
            continue;
        }
        const int text = metrics.horizontalAdvance(lineName(sold));
        if (x > pad && x + sample + pad / 2 + text > width() - pad) {
            x = pad;
            y += line;
        }
        layout.legend.push_back(
            {sold, QRect(x, y, sample, line), QRect(x + sample + pad / 2, y, text, line)});
        x += sample + pad / 2 + text + 2 * pad;
    }
    return layout.legend.empty() ? y : y + line;
}

SalesChart::Layout SalesChart::layout() const {
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.lineSpacing();
    const int pad = metrics.averageCharWidth();
    const auto textWidth = [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text);
    };
    Layout layout;
    layout.lineWidth = std::max(2, line / 8);
    layout.tickLength = std::max(3, pad / 2);

    // Gold steps, as many as fit one above the other with half a line between them; the top
    // label, half a line below the legend, names the unit.
    const int top = placeLegend(layout) + line;
    const int bottom = height() - pad / 2 - line - layout.tickLength;
    const int plotHeight = std::max(1, bottom - top);
    layout.gold = GoldScaleFor(highest_, std::clamp(plotHeight * 2 / (3 * line), 1, 8));
    // Long numbers take a quarter of the width at most.
    layout.goldLabels = GoldLabels(layout.gold, width() / 4, textWidth);
    int widest = 0;
    for (const QString& label : layout.goldLabels) {
        widest = std::max(widest, textWidth(label));
    }
    const int left = pad + widest + pad;
    const int right = width() - 2 * pad;
    layout.plot = QRect(QPoint(left, top), QPoint(std::max(left + 1, right), top + plotHeight));

    const int stride = StrideDays(step_);
    layout.axisDays = std::max(1, static_cast<int>(steps_.size()) * stride);
    if (first_.isValid() && !steps_.empty()) {
        layout.ticks = TimeTicksFor(first_, first_.addDays(layout.axisDays - 1),
                                    layout.plot.width(), textWidth, 2 * pad, stride);
    }
    return layout;
}

QRect SalesChart::plotRect() const {
    return layout().plot;
}

GoldScale SalesChart::goldScale() const {
    return layout().gold;
}

TimeTicks SalesChart::timeTicks() const {
    return layout().ticks;
}

int SalesChart::stepAt(QPoint point, const Layout& layout) const {
    if (steps_.empty() || point.y() < layout.plot.top() || point.y() > layout.plot.bottom() ||
        point.x() < layout.plot.left() || point.x() > layout.plot.right()) {
        return -1;
    }
    const double share =
        static_cast<double>(point.x() - layout.plot.left()) / std::max(1, layout.plot.width());
    const int count = static_cast<int>(steps_.size());
    return std::clamp(static_cast<int>(share * count), 0, count - 1);
}

QString SalesChart::figuresAt(QPoint point) const {
    const int step = stepAt(point, layout());
    return step < 0 ? QString() : figuresOf(step);
}

QString SalesChart::figuresOf(int step) const {
    const ChartBucket& bucket = steps_[static_cast<size_t>(step)];
    QString text = step_ == Step::Week ? QStringLiteral("Week of ") +
                                             bucket.start.toString(QStringLiteral("MMM d yyyy"))
                                       : bucket.start.toString(QStringLiteral("dddd, MMM d yyyy"));
    if (showSold_) {
        text += QStringLiteral("\nSales: ") + Grouped(bucket.sold) + QStringLiteral(" gold");
    }
    if (showBought_) {
        text += QStringLiteral("\nBuys: ") + Grouped(bucket.bought) + QStringLiteral(" gold");
    }
    return text;
}

// What a screen reader says of the chart: the period, and each line's total and best step.
QString SalesChart::describe() const {
    if (steps_.empty()) {
        return QStringLiteral("No gold to show.");
    }
    const QString per = step_ == Step::Week ? QStringLiteral("week") : QStringLiteral("day");
    const QDate last = steps_.back().start.addDays(StrideDays(step_) - 1);
    QString text = QStringLiteral("From %1 to %2, per %3.")
                       .arg(first_.toString(QStringLiteral("MMM d yyyy")),
                            last.toString(QStringLiteral("MMM d yyyy")), per);
    for (const bool sold : {true, false}) {
        if (!shows(sold)) {
            continue;
        }
        Gold total = 0;
        const ChartBucket* best = nullptr;
        for (const ChartBucket& bucket : steps_) {
            const Gold gold = GoldOf(bucket, sold);
            total += gold;
            if (best == nullptr || gold > GoldOf(*best, sold)) {
                best = &bucket;
            }
        }
        text += QStringLiteral(" %1: %2 gold in all")
                    .arg(sold ? QStringLiteral("Sales") : QStringLiteral("Buys"), Grouped(total));
        if (total != 0) {
            const QString when =
                step_ == Step::Week ? QStringLiteral("in the week of ") : QStringLiteral("on ");
            text += QStringLiteral(", most %1%2 with %3 gold")
                        .arg(when, best->start.toString(QStringLiteral("MMM d yyyy")),
                             Grouped(GoldOf(*best, sold)));
        }
        text += QLatin1Char('.');
    }
    return text;
}

QSize SalesChart::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {60 * metrics.averageCharWidth(), 14 * metrics.lineSpacing()};
}

QSize SalesChart::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {24 * metrics.averageCharWidth(), 8 * metrics.lineSpacing()};
}

bool SalesChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString figures = figuresAt(help->pos());
        if (figures.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), figures, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void SalesChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        updateGeometry();  // the size hints follow the font
        update();
    }
}

void SalesChart::mouseMoveEvent(QMouseEvent* event) {
    const int step = stepAt(event->position().toPoint(), layout());
    if (step != hovered_) {
        hovered_ = step;
        update();
        // A tooltip already shown moves on to the step now under the pointer.
        if (QToolTip::isVisible()) {
            if (step < 0) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(event->globalPosition().toPoint(), figuresOf(step), this);
            }
        }
    }
    QWidget::mouseMoveEvent(event);
}

void SalesChart::leaveEvent(QEvent* event) {
    hovered_ = -1;
    update();
    QWidget::leaveEvent(event);
}

void SalesChart::paintEvent(QPaintEvent*) {
    const ChartLook look = this->look();
    const Layout layout = this->layout();
    QPainter painter(this);
    painter.fillRect(rect(), look.background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    paintLegend(painter, layout, look);
    paintAxes(painter, layout, look);
    paintLines(painter, layout, look);
}

void SalesChart::paintLegend(QPainter& painter, const Layout& layout, const ChartLook& look) const {
    for (const Layout::Entry& entry : layout.legend) {
        painter.setPen(LinePen(entry.sold ? look.sold : look.bought, layout.lineWidth, entry.sold));
        const int y = entry.sample.center().y();
        painter.drawLine(entry.sample.left(), y, entry.sample.right(), y);
        painter.setPen(look.ink);
        painter.drawText(entry.text, Qt::AlignLeft | Qt::AlignVCenter, lineName(entry.sold));
    }
}

void SalesChart::paintAxes(QPainter& painter, const Layout& layout, const ChartLook& look) const {
    const QFontMetrics metrics = fontMetrics();
    const QRect& plot = layout.plot;
    const int pad = metrics.averageCharWidth();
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
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);

    const double perDay = static_cast<double>(plot.width()) / layout.axisDays;
    for (const TimeTick& tick : layout.ticks.ticks) {
        const double days = static_cast<double>(first_.daysTo(tick.day));
        const int x = static_cast<int>(std::lround(layout.xOfDay(days)));
        painter.setPen(look.grid);
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(axis);
        painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 1 + layout.tickLength);
        // A day's label under the day, a month's from where it begins; never past the edges.
        const int textWidth = metrics.horizontalAdvance(tick.label);
        const double start = layout.ticks.unit == TickUnit::Day ? x + perDay / 2 - textWidth / 2.0
                                                                : x + layout.tickLength / 2.0;
        const int left =
            std::clamp(static_cast<int>(std::lround(start)), 0, std::max(0, width() - textWidth));
        painter.setPen(look.ink);
        painter.drawText(QRect(left, plot.bottom() + 1 + layout.tickLength, textWidth + 1,
                               metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, tick.label);
    }
}

void SalesChart::paintLines(QPainter& painter, const Layout& layout, const ChartLook& look) const {
    if (steps_.empty()) {
        return;
    }
    const double stride = StrideDays(step_);
    const auto pointOf = [&](size_t k, Gold gold) {
        return QPointF(layout.xOfDay((static_cast<double>(k) + 0.5) * stride),
                       layout.yOf(static_cast<double>(gold)));
    };
    if (hovered_ >= 0) {
        QColor marker = look.ink;
        marker.setAlpha(90);
        painter.setPen(QPen(marker, 1));
        const double x = pointOf(static_cast<size_t>(hovered_), 0).x();
        painter.drawLine(QPointF(x, layout.plot.top()), QPointF(x, layout.plot.bottom()));
    }
    painter.save();
    painter.setClipRect(layout.plot.adjusted(-layout.lineWidth * 3, -layout.lineWidth * 3,
                                             layout.lineWidth * 3, layout.lineWidth * 3));
    const bool dots = steps_.size() <= kDotsUpTo;
    for (const bool sold : {true, false}) {
        if (!shows(sold)) {
            continue;
        }
        const QColor color = sold ? look.sold : look.bought;
        QPainterPath path;
        for (size_t k = 0; k < steps_.size(); ++k) {
            const QPointF point = pointOf(k, GoldOf(steps_[k], sold));
            k == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        painter.setPen(LinePen(color, layout.lineWidth, sold));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (size_t k = 0; k < steps_.size(); ++k) {
            const bool hovered = static_cast<int>(k) == hovered_;
            if (dots || hovered) {
                const double radius = layout.lineWidth * (hovered ? 2.5 : 1.5);
                painter.drawEllipse(pointOf(k, GoldOf(steps_[k], sold)), radius, radius);
            }
        }
    }
    painter.restore();
}

}  // namespace vendlore
