// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QWidget;
class QWindow;

namespace vendlore {

// While it exists, user input (mouse, keys, wheel, touch, tablet) to the busy window and to the
// dialogs and popups that belong to it is taken aside instead of delivered; when it goes away the
// input is posted again, in order. Every other window has a queue of its own and keeps working,
// also one opened from the busy window as a window of its own. Requests to close a window still
// pass at once, so closing the main window can end the program while work waits. Holds nest:
// each holds only its own window.
class InputHold : public QObject {
public:
    // `window` is any widget of the busy window; nullptr holds nothing.
    explicit InputHold(QWidget* window);
    ~InputHold() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool holds(const QWindow* target) const;

    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    QPointer<QWidget> busy_;
    std::vector<HeldEvent> held_;
};

}  // namespace vendlore
