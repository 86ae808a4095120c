/*
 * Checks that RunBlocking runs work on another thread while the calling thread keeps handling
 * timers, painting and posted events but holds back user input. Most tests make the worker wait
 * for a flag that only the calling thread can set, so the call can succeed only if events really
 * run during it. Values shared by the two threads while both run are atomic. The quit test runs
 * inside the application's own loop, because a quit request has to end both the wait and that
 * loop.
 */
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/net/HttpClient.h"
#include "gui_support/WaitUntil.h"
#include "platform/BlockingCall.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

// Polls from a worker thread; the deadline only keeps a faulty test from hanging.
bool WorkerWaitsFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Counts paints on the GUI thread; the counter is atomic because a worker reads it meanwhile.
class PaintCounter : public QWidget {
public:
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(RunBlocking, ReturnsWhatTheWorkerMade) {
    std::thread::id workerThread;
    const auto text = RunBlocking([&] {
        workerThread = std::this_thread::get_id();
        return std::string("done");
    });
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "done");
    EXPECT_NE(workerThread, std::this_thread::get_id());

    // A unique_ptr can only be moved, so this fails to compile if the result is copied anywhere on
    // its way back.
    const auto owned = RunBlocking([] { return std::make_unique<int>(7); });
    ASSERT_TRUE(owned.has_value());
    ASSERT_NE(*owned, nullptr);
    EXPECT_EQ(**owned, 7);

    bool ran = false;
    // Work without a result yields a monostate, so the caller can still tell finished work from an
    // aborted call, which returns an empty optional.
    const std::optional<std::monostate> nothing = RunBlocking([&] { ran = true; });
    EXPECT_TRUE(nothing.has_value());
    EXPECT_TRUE(ran);
}

TEST(RunBlocking, TimersDrawingAndPostedEventsGoOnDuringWait) {
    PaintCounter canvas;
    canvas.resize(80, 40);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    ASSERT_TRUE(WaitUntil([&] { return canvas.paints > 0; }));
    // Taken after the first paint, so that the worker looks for a new one, caused by the timer's
    // update().
    const int paintsBefore = canvas.paints;

    std::atomic<bool> timerFired{false};
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        timerFired = true;
        canvas.update();
    });
    timer.start(10);

    QObject receiver;
    std::atomic<bool> postedRan{false};
    struct Seen {
        bool timer, paint, posted;
    };
    const auto seen = RunBlocking([&] {
        QMetaObject::invokeMethod(
            &receiver, [&] { postedRan = true; }, Qt::QueuedConnection);
        // Braced initialisers are evaluated from left to right, so the worker waits for the timer
        // first, then for the paint it requests, then for the posted call.
        return Seen{WorkerWaitsFor([&] { return timerFired.load(); }),
                    WorkerWaitsFor([&] { return canvas.paints > paintsBefore; }),
                    WorkerWaitsFor([&] { return postedRan.load(); })};
    });
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->timer);
    EXPECT_TRUE(seen->paint);
    EXPECT_TRUE(seen->posted);
}

TEST(RunBlocking, HoldsUserInputAndDeliversItInOrderAfterwards) {
    QLineEdit entry;
    entry.show();
    entry.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&entry));
    entry.setFocus();
    ASSERT_TRUE(WaitUntil([&] { return entry.hasFocus(); }));
    // The key events below are addressed to the native window, which exists only once the widget
    // has been shown.
    QWindow* window = entry.windowHandle();
    ASSERT_NE(window, nullptr);

    // Keys come in as the window system would send them; QTest's key clicks skip the queue
    // that the wait holds back.
    std::atomic<bool> release{false};
    QString textDuringWait = "(not read)";
    // A zero timer fires at the next event loop pass, which is the one inside RunBlocking, so the
    // keys arrive during the wait.
    QTimer::singleShot(0, &entry, [&] {
        for (const char key : std::string("wait")) {
            // Qt numbers its letter keys in alphabetical order: 'w' - 'a' is 22, and Key_A + 22 is
            // Key_W.
            const int code = Qt::Key_A + (key - 'a');
            const QString text(QChar::fromLatin1(key));
            QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, code, Qt::NoModifier,
                                                   text);
            QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, code, Qt::NoModifier,
                                                   text);
        }
        // Unheld keys would be in by now: the next loop pass delivers them.
        QTimer::singleShot(100, &entry, [&] {
            // Read before the worker is released; afterwards the held keys may already have been
            // delivered.
            textDuringWait = entry.text();
            release = true;
        });
    });

    const auto result = RunBlocking([&] { return WorkerWaitsFor([&] { return release.load(); }); });

    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(*result) << "the worker was never released";
    EXPECT_EQ(textDuringWait, "");
    EXPECT_TRUE(WaitUntil([&] { return entry.text() == "wait"; })) << entry.text().toStdString();
}

TEST(RunBlocking, QuittingAbortsTheWorkAndReturnsNothing) {
    struct Row {
        const char* name;
        bool quitBeforeCall;
    };
    const Row rows[] = {{"quit during the wait", false}, {"quit already requested", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AbortSignal abort;
        std::atomic<bool> workerSawAbort{false};
        std::atomic<bool> workerFinished{false};
        bool returned = false;
        bool finishedAtReturn = false;
        std::optional<int> result;

        // Inside the application's own loop, as when the person quits during a transfer.
        QTimer::singleShot(0, qApp, [&] {
            if (row.quitBeforeCall) {
                QCoreApplication::exit(0);
            } else {
                // 20 ms later the call below is already waiting, so the quit arrives in its event
                // loop.
                QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(0); });
            }
            result = RunBlocking(
                [&] {
                    // The worker has no other way to end early than the abort signal, so a true
                    // result shows that the quit reached it.
                    workerSawAbort = WorkerWaitsFor([&] { return abort.aborted(); });
                    workerFinished = true;
                    return 1;
                },
                &abort);
            returned = true;
            // Copied at the moment of return. Reading the flag after exec() would also accept a
            // worker that finished late.
            finishedAtReturn = workerFinished.load();
        });
        // exec() returns only if the quit request survives the inner wait and reaches the outer
        // loop as well.
        EXPECT_EQ(QCoreApplication::exec(), 0);

        EXPECT_TRUE(returned);
        // The worker did return 1, but the result of an aborted call is dropped.
        EXPECT_FALSE(result.has_value());
        EXPECT_TRUE(abort.aborted());
        EXPECT_TRUE(workerSawAbort) << "the worker ran out its deadline instead of being aborted";
        EXPECT_TRUE(finishedAtReturn) << "the worker was still running after the call returned";
    }

    // The application goes on working after the quit request was answered.
    EXPECT_EQ(RunBlocking([] { return 5; }), std::optional<int>(5));
}

}  // namespace
}  // namespace vendlore
