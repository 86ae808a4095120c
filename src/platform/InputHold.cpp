/*
 * An event filter on the application object copies input aimed at window objects into a list and
 * swallows the original; the destructor takes the filter off and posts the copies back in arrival
 * order. The application object must exist both when a hold is made and when it goes, since both
 * ends dereference it.
 */
#include "platform/InputHold.h"

#include <QCoreApplication>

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

}  // namespace

InputHold::InputHold() {
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold() {
    QCoreApplication::instance()->removeEventFilter(this);
    // postEvent takes ownership of the event, hence the release(). A receiver destroyed meanwhile
    // has turned its QPointer null, and its copy is freed with the list.
    for (HeldEvent& held : held_) {
        if (held.receiver) {
            QCoreApplication::postEvent(held.receiver, held.event.release());
        }
    }
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event) {
    // Windows hand input on to their widgets, so holding it at the window holds it all.
    if (!receiver->isWindowType() || !IsUserInput(event->type())) {
        return false;
    }
    // The event belongs to its sender and ends with this delivery, so a clone is kept.
    held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

}  // namespace vendlore
