#include "platform/BlockingCall.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <system_error>
#include <thread>

#include "core/net/HttpClient.h"

namespace vendlore::detail {

bool RunOnWorkerAndWait(const std::function<void()>& job, AbortSignal* abort) {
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
    // a loop started after exit() returns at once), hence the flag.
    if (!done.load()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const bool completed = done.load();
    if (!completed && abort != nullptr) {
        abort->Abort();
    }
    worker.join();
    return completed;
}

}  // namespace vendlore::detail
