// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/LinkLabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/Activation.h"

namespace vendlore {
namespace {

// Turns a QLabel into a link that mouse, keyboard and assistive tools can operate, all three
// ending in the `activated` signal. The constructor sets looks and focus and registers
// LinkFactory, through which Qt gets an AccessibleLink when it needs an accessible interface for
// the label. That adapter answers what is particular to a link and leaves the rest to
// QAccessibleWidget. The event handlers likewise act on what IsActivatingClick or IsActivatingKey
// accepts and pass other events on to QLabel.
class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        // An accessible name set on the label wins; its visible text stands in only while that is
        // empty.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const LinkLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            emit static_cast<LinkLabel*>(widget())->activated();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
};

QAccessibleInterface* LinkFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(LinkLabel::staticMetaObject.className())) {
        if (auto* link = qobject_cast<LinkLabel*>(object)) {
            return new AccessibleLink(link);
        }
    }
    // Null tells Qt to go on looking, so widgets of other classes keep their usual interface.
    return nullptr;
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Factories are registered for the whole process, so the static lets the first label install
    // it and later ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(LinkFactory);
        return true;
    }();
    (void)installed;
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::Link);
    // Only the underline: family and size keep following the application font.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Room for the focus frame around the text.
    setContentsMargins(2, 1, 2, 1);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        // The style's focus tint is faint on a dark page; a frame in the link colour, which
        // is kept readable on the page, is not.
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Link), 1));
        // A one-pixel outline reaches one pixel past its rectangle at the right and bottom: a 100
        // by 20 label draws 99 by 19 to stay inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (IsActivatingClick(*this, *event)) {
        emit activated();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (IsActivatingKey(*event)) {
        emit activated();
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace vendlore
