// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/InputHold.h"

#include <QtGui/private/qeventpoint_p.h>

#include <QApplication>
#include <QPointerEvent>
#include <QWidget>
#include <QWindow>

namespace vendlore {
namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu: return true;
        default: return false;
    }
}

// A clone shares its points with the pointing device, which moves them to wherever the next
// mouse or touch event is, so a held press would be released somewhere else. Held events keep
// points of their own.
std::unique_ptr<QEvent> KeepCopy(const QEvent* event) {
    std::unique_ptr<QEvent> copy(event->clone());
    if (copy->isPointerEvent()) {
        auto* pointer = static_cast<QPointerEvent*>(copy.get());
        for (qsizetype i = 0; i < pointer->pointCount(); ++i) {
            QMutableEventPoint::detach(pointer->point(i));
        }
    }
    return copy;
}

// The widget that a window of the application shows; nullptr for a window without one.
QWidget* WidgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

InputHold::InputHold(QWidget* window) : busy_(window == nullptr ? nullptr : window->window()) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold() {
    QCoreApplication::instance()->removeEventFilter(this);
    for (HeldEvent& held : held_) {
        if (held.receiver) {
            QCoreApplication::postEvent(held.receiver, held.event.release());
        }
    }
}

// A dialog or popup belongs to the window its parent is in; a window of its own (Qt::Window)
// belongs to nobody else, even with a parent that takes it along when it closes.
bool InputHold::holds(const QWindow* target) const {
    if (busy_ == nullptr) {
        return false;
    }
    for (const QWidget* window = WidgetOf(target); window != nullptr;) {
        if (window == busy_) {
            return true;
        }
        if (window->windowType() == Qt::Window || window->parentWidget() == nullptr) {
            return false;
        }
        window = window->parentWidget()->window();
    }
    return false;
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event) {
    // Windows hand input on to their widgets, so holding it at the window holds it all.
    if (!receiver->isWindowType() || !IsUserInput(event->type()) ||
        !holds(static_cast<const QWindow*>(receiver))) {
        return false;
    }
    held_.push_back({receiver, KeepCopy(event)});
    return true;
}

}  // namespace vendlore
