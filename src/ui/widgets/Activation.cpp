// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/Activation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace vendlore {

// Tells whether an event activates a widget, looking only at the button and position or at the
// key; modifiers and the event's type are left to the caller.
bool IsActivatingClick(const QWidget& widget, const QMouseEvent& event) {
    return event.button() == Qt::LeftButton && widget.rect().contains(event.position().toPoint());
}

bool IsActivatingKey(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter: return true;
        default: return false;
    }
}

}  // namespace vendlore
