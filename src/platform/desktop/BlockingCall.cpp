// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/BlockingCall.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <system_error>
#include <thread>

#include "core/AbortSignal.h"
#include "platform/desktop/InputHold.h"

namespace vendlore::detail {

bool RunOnWorkerAndWait(const std::function<void()>& job, QWidget* window, AbortSignal* abort) {
    if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) {
        return false;  // nobody is left to wait for the answer
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker;
    try {
        worker = std::thread([&] {
            job();
            done.store(true);
            // Queued: the loop lives on the waiting thread. If it is gone by then, the
            // event goes with it.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        job();  // no thread to be had: block rather than fail the call
        return true;
    }
    // exec() also returns early when the application quits (exit() ends nested loops too, and
    // a loop started after exit() returns at once), hence the flag. Input is held by our own
    // filter rather than by ExcludeUserInputEvents, which would also hold back a request to
    // close the main window until the work is done.
    if (!done.load()) {
        const InputHold hold(window);
        loop.exec();
    }
    const bool completed = done.load();
    if (!completed && abort != nullptr) {
        abort->Abort();
    }
    worker.join();
    return completed;
}

}  // namespace vendlore::detail
