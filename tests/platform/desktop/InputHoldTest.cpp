// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QTimer>
#include <QWidget>
#include <atomic>

#include "core/AbortSignal.h"
#include "gui_support/WaitUntil.h"
#include "platform/desktop/BlockingCall.h"

namespace vendlore {
namespace {

// A request to close a window is not input to hold: it must reach the window while work waits,
// so that closing the main window can end the program at once.
TEST(InputHold, CloseRequestsPassWhileWorkWaits) {
    QWidget window;
    window.show();
    ASSERT_TRUE(
        test::WaitUntil([&] { return window.windowHandle() != nullptr && window.isVisible(); }));
    AbortSignal stop;
    std::atomic<bool> closedDuringWork{false};
    QTimer::singleShot(0, &window,
                       [&] { QWindowSystemInterface::handleCloseEvent(window.windowHandle()); });
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &window, [&] {
        if (!window.isVisible()) {
            closedDuringWork = true;
            stop.Abort();
        }
    });
    watcher.start(5);
    const auto result =
        RunBlocking(&window, [&] { return stop.SleepFor(std::chrono::seconds(30)); });
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result) << "the pause was cut short by the close, not waited out";
    EXPECT_TRUE(closedDuringWork);
}

}  // namespace
}  // namespace vendlore
