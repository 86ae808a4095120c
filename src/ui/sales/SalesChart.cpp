// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesChart.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/sales/ChartPainting.h"
#include "ui/sales/ChartTexts.h"

namespace vendlore {

// Holds the folded series and the step under the pointer, and turns Qt events into repaints and
// tooltips. setBuckets replaces the series; painting, pointer handling and the public geometry
// getters then each work out a fresh layout from it and the present font and size. Before the
// first setBuckets call the series is empty and the description says there is no gold to show.
SalesChart::SalesChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("salesChart"));
    setAccessibleName(QStringLiteral("Gold per day"));
    setFocusPolicy(Qt::NoFocus);  // nothing in it takes input
    setMouseTracking(true);       // for the figures under the pointer
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleDescription(DescribeChart(series_));
}

void SalesChart::setBuckets(const std::vector<ChartBucket>& buckets, Step step, QDate first,
                            QDate last, bool showSold, bool showBought) {
    series_ = FoldBuckets(buckets, step, first, last, showSold, showBought);
    // The old index belonged to the previous steps and could lie beyond the new ones. The next
    // pointer move sets it again.
    hovered_ = -1;
    setAccessibleName(step == Step::Week ? QStringLiteral("Gold per week")
                                         : QStringLiteral("Gold per day"));
    // Has to follow the assignment of series_, as the words are built from it.
    setAccessibleDescription(DescribeChart(series_));
    update();
}

// Nothing is cached, so a resize or font change needs no invalidation; the price is a full layout
// on each call, pointer moves included.
ChartLayout SalesChart::layout() const {
    return LayOutChart(series_, fontMetrics(), size());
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

QString SalesChart::figuresAt(QPoint point) const {
    const int step = ChartStepAt(series_, layout(), point);
    // A negative step means the point is over none, and the empty string tells event to hide the
    // tooltip.
    return step < 0 ? QString() : ChartStepFigures(series_, step);
}

QSize SalesChart::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Measured in characters and lines rather than pixels, so the chart grows with the font.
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
            // Ignoring the event while returning true is Qt's way to say that it was handled but
            // no tooltip belongs at this spot.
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
    const int step = ChartStepAt(series_, layout(), event->position().toPoint());
    // Moves within one step change nothing on screen, so they cost no repaint.
    if (step != hovered_) {
        hovered_ = step;
        update();
        // A tooltip already shown moves on to the step now under the pointer.
        if (QToolTip::isVisible()) {
            // The visible tooltip is updated here because Qt sends a new tooltip event only after
            // the pointer has rested.
            if (step < 0) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(event->globalPosition().toPoint(),
                                   ChartStepFigures(series_, step), this);
            }
        }
    }
    QWidget::mouseMoveEvent(event);
}

void SalesChart::leaveEvent(QEvent* event) {
    // No more moves arrive once the pointer is outside, so the highlighted step would otherwise
    // stay marked.
    hovered_ = -1;
    update();
    QWidget::leaveEvent(event);
}

void SalesChart::paintEvent(QPaintEvent*) {
    const ChartLook look = this->look();
    const ChartLayout layout = this->layout();
    QPainter painter(this);
    // The constructor sets WA_OpaquePaintEvent, so Qt does not clear the background; without this
    // fill old pixels would show through.
    painter.fillRect(rect(), look.background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    PaintChart(painter, series_, layout, look, fontMetrics(), hovered_);
}

}  // namespace vendlore
