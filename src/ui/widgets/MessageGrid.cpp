// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/MessageGrid.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace vendlore {
namespace {

// Shows read-only text with neither wrapping nor scroll bars, so the size hint has to cover the
// whole document. The constructor sets up font, margin and interaction, sizeHint measures the
// text, and paintEvent draws the focus frame over it. The margin ties them together: it is set on
// the document and added again on both sides in sizeHint, so the two uses must stay equal.
constexpr qreal kMargin = 3;  // room for the focus frame

}  // namespace

MessageGrid::MessageGrid(const QString& text, QWidget* parent) : QPlainTextEdit(parent) {
    QFont fixed;
    fixed.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    setFont(fixed);
    document()->setDocumentMargin(kMargin);
    setPlainText(text);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Text on the page, not an entry: the page's background.
    viewport()->setBackgroundRole(QPalette::Window);
}

QSize MessageGrid::sizeHint() const {
    qreal width = 0;
    qreal height = 0;
    const QFontMetricsF metrics(font());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        width = std::max(width, metrics.horizontalAdvance(block.text()));
        height += blockBoundingRect(block).height();
    }
    const QMargins frame = contentsMargins();
    // Rounded up so that a fraction does not cut the last character: a widest line of 200.4 with a
    // one-pixel cursor gives 200.4 + 6 + 1 = 207.4, hence 208 before the frame.
    return {static_cast<int>(std::ceil(width + 2 * kMargin + cursorWidth())) + frame.left() +
                frame.right(),
            static_cast<int>(std::ceil(height + 2 * kMargin)) + frame.top() + frame.bottom()};
}

void MessageGrid::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    // A scroll area's paint events are for its viewport, so the painter has to open on that and
    // not on this widget.
    if (hasFocus()) {
        // As the page's links show it: a frame in the link colour, readable on the page.
        QPainter painter(viewport());
        painter.setPen(QPen(palette().color(QPalette::Link), 1));
        painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    }
}

}  // namespace vendlore
