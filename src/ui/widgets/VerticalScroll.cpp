// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/VerticalScroll.h"

#include <QEvent>
#include <QScrollBar>

namespace vendlore {

VerticalScroll::VerticalScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(content);
    // Not a stop of its own in the focus chain: moving the focus scrolls to the control.
    setFocusPolicy(Qt::NoFocus);
    // The page shows through, as if the content were laid out on it directly.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

QSize VerticalScroll::minimumSizeHint() const {
    QSize least = QScrollArea::minimumSizeHint();
    if (const QWidget* content = widget()) {
        const int contentWidth =
            content->minimumSizeHint().expandedTo(content->minimumSize()).width();
        least.setWidth(
            std::max(least.width(),
                     contentWidth + verticalScrollBar()->sizeHint().width() + 2 * frameWidth()));
    }
    return least;
}

bool VerticalScroll::event(QEvent* event) {
    // The content's layout changed (a font change, a row shown): its least width may have too.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::event(event);
}

}  // namespace vendlore
