// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/appearance/ImportanceButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QStylePainter>

namespace vendlore {
namespace {

constexpr qreal kRadius = 3;

}  // namespace

ImportanceButton::ImportanceButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    setAutoDefault(false);
}

void ImportanceButton::setHighImportance(bool high) {
    if (high_ != high) {
        high_ = high;
        update();
    }
}

void ImportanceButton::paintEvent(QPaintEvent* event) {
    if (!high_) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    // The style's bevel would wash the primary colour out; fill it flat instead.
    QColor fill = option.palette.color(QPalette::Highlight);
    if (isDown()) {  // checked marks the chosen one, which the fill already shows
        fill = fill.darker(115);
    } else if (underMouse() && isEnabled()) {
        fill = fill.lighter(110);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(shape, fill);

    option.palette.setColor(QPalette::ButtonText, option.palette.color(QPalette::HighlightedText));
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (hasFocus()) {
        // The style's focus frame is drawn in the primary colour, which the fill hides.
        QColor ring = option.palette.color(QPalette::HighlightedText);
        ring.setAlpha(170);
        painter.setPen(QPen(ring, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), kRadius - 1,
                                kRadius - 1);
    }
}

}  // namespace vendlore
