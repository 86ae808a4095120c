// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui_support/WaitUntil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace vendlore::test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    // The condition is tested before the deadline, so one that already holds returns true even
    // with a timeout of zero.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QTest::qWait(5);  // processes events and deferred deletes
    }
    return true;
}

void ProcessPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents alone can leave deferred deletes queued, so they are sent explicitly; the
    // second pass handles whatever the destructors post.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vendlore::test
