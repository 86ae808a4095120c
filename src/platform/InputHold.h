#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace vendlore {

// While it exists, user input to every window (mouse, keys, wheel, touch, tablet) is taken
// aside instead of delivered; when it goes away the input is posted again, in order. Requests to
// close a window still pass at once, so closing the main window can end the program while work
// waits.
class InputHold : public QObject {
public:
    InputHold();
    ~InputHold() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<HeldEvent> held_;
};

}  // namespace vendlore
