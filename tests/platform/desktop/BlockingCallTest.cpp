// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/net/HttpClient.h"
#include "gui_support/WaitUntil.h"
#include "platform/desktop/BlockingCall.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

// Polls from a worker thread; the deadline only keeps a faulty test from hanging.
bool WorkerWaitsFor(const std::function<bool()>& condition) {
    // A steady clock, so a change of the system time can neither shorten nor stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Counts its repaints. The counter is atomic because a worker thread reads it while the GUI thread
// paints.
class PaintCounter : public QWidget {
public:
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(RunBlocking, ReturnsWhatTheWorkerMade) {
    // This needs no atomic, since it is read only after RunBlocking has returned with the worker's
    // result.
    std::thread::id workerThread;
    const auto text = RunBlocking(nullptr, [&] {
        workerThread = std::this_thread::get_id();
        return std::string("done");
    });
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "done");
    EXPECT_NE(workerThread, std::this_thread::get_id());

    // A unique_ptr cannot be copied, so this compiles only if the result is moved all the way from
    // the worker to the caller.
    const auto owned = RunBlocking(nullptr, [] { return std::make_unique<int>(7); });
    ASSERT_TRUE(owned.has_value());
    ASSERT_NE(*owned, nullptr);
    EXPECT_EQ(**owned, 7);

    bool ran = false;
    // Work that returns nothing yields a monostate, so has_value still tells finished work from an
    // aborted call.
    const std::optional<std::monostate> nothing = RunBlocking(nullptr, [&] { ran = true; });
    EXPECT_TRUE(nothing.has_value());
    EXPECT_TRUE(ran);
}

TEST(RunBlocking, TimersDrawingAndPostedEventsGoOnDuringWait) {
    PaintCounter canvas;
    canvas.resize(80, 40);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // The first paint must be over before the count is taken, or it could pass for the one made
    // during the wait.
    ASSERT_TRUE(WaitUntil([&] { return canvas.paints > 0; }));
    const int paintsBefore = canvas.paints;

    std::atomic<bool> timerFired{false};
    QTimer timer;
    timer.setSingleShot(true);
    // The timer also causes the repaint, so the paint the worker looks for can come only after the
    // timeout.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        timerFired = true;
        canvas.update();
    });
    // No event loop runs between this line and the call, so the timer can fire only inside the
    // wait.
    timer.start(10);

    QObject receiver;
    std::atomic<bool> postedRan{false};
    struct Seen {
        bool timer, paint, posted;
    };
    // The worker ends only after it has seen each effect or given up on it, and each effect needs
    // the GUI thread to handle events meanwhile. A wait that blocked that thread would leave all
    // three false. Braces evaluate from left to right, so the conditions are checked in the order
    // written.
    const auto seen = RunBlocking(nullptr, [&] {
        // The receiver belongs to the GUI thread, so the queued call is posted from the worker and
        // runs over there.
        QMetaObject::invokeMethod(
            &receiver, [&] { postedRan = true; }, Qt::QueuedConnection);
        return Seen{WorkerWaitsFor([&] { return timerFired.load(); }),
                    WorkerWaitsFor([&] { return canvas.paints > paintsBefore; }),
                    WorkerWaitsFor([&] { return postedRan.load(); })};
    });
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->timer);
    EXPECT_TRUE(seen->paint);
    EXPECT_TRUE(seen->posted);
}

// Keys as the window system sends them, to the focused widget of `window`'s window; QTest's
// key clicks skip the queue that a wait holds back.
void TypeInto(QWidget* window, const std::string& letters) {
    for (const char key : letters) {
        // Works for the letters a to z only: 'c' is two past 'a' and becomes Key_A + 2, which is
        // Key_C.
        const int code = Qt::Key_A + (key - 'a');
        const QString text(QChar::fromLatin1(key));
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // This only queues the key; it reaches the widget when an event loop next takes up
            // window system events.
            QWindowSystemInterface::handleKeyEvent(window->window()->windowHandle(), type, code,
                                                   Qt::NoModifier, text);
        }
    }
}

// An entry with the focus in a shown window.
void ShowFocused(QLineEdit* entry) {
    QWidget* window = entry->window();
    window->resize(200, 80);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    entry->setFocus();
    // focusWidget is kept for each window, so this holds even if another window is the active one.
    // A failed ASSERT leaves this helper, not the test.
    ASSERT_EQ(window->focusWidget(), entry);
}

// Unheld input is in after one loop pass; this leaves it a good many.
constexpr auto kSettle = 100ms;

TEST(RunBlocking, HoldsInputToTheBusyWindowAndItsDialogsOnly) {
    struct Row {
        const char* name;
        std::function<QLineEdit*(QWidget& busy, QWidget& unrelated)> entryIn;
        bool held;
    };
    const auto entryInWindow = [](QWidget* window) {
        auto* entry = new QLineEdit(window);
        (new QVBoxLayout(window))->addWidget(entry);
        return entry;
    };
    // Being a child of the busy window is not what counts: the dialog and the separate window both
    // have it as parent, yet only the dialog's input is held.
    const Row rows[] = {
        {"the busy window", [](QWidget& busy, QWidget&) { return busy.findChild<QLineEdit*>(); },
         true},
        {"a dialog of the busy window",
         [&](QWidget& busy, QWidget&) { return entryInWindow(new QDialog(&busy)); }, true},
        {"a window of its own opened from the busy window",
         [&](QWidget& busy, QWidget&) { return entryInWindow(new QWidget(&busy, Qt::Window)); },
         false},
        {"an unrelated window",
         [&](QWidget&, QWidget& unrelated) { return entryInWindow(&unrelated); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget busy;
        QLineEdit* busyEntry = entryInWindow(&busy);
        ShowFocused(busyEntry);
        QWidget unrelated;
        QLineEdit* entry = row.entryIn(busy, unrelated);
        ShowFocused(entry);

        std::atomic<bool> release{false};
        // Neither expected text equals this start value, so a row whose timer never read the entry
        // fails.
        QString textDuringWait = "(not read)";
        // A timer of zero needs a running event loop, so the typing starts only once RunBlocking
        // is waiting. The second timer gives the keys time to arrive, reads the entry and only
        // then releases the worker.
        QTimer::singleShot(0, &busy, [&] {
            TypeInto(entry, "wait");
            QTimer::singleShot(kSettle, &busy, [&] {
                textDuringWait = entry->text();
                release = true;
            });
        });

        const auto result =
            RunBlocking(&busy, [&] { return WorkerWaitsFor([&] { return release.load(); }); });

        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(*result) << "the worker was never released";
        EXPECT_EQ(textDuringWait, QString::fromLatin1(row.held ? "" : "wait"));
        // Held keys are delayed, not dropped: they must turn up complete and in order once the
        // wait is over.
        EXPECT_TRUE(WaitUntil([&] { return entry->text() == "wait"; }))
            << entry->text().toStdString();
    }
}

// A second window waits while the first one does: each holds its own input, and the inner wait
// hands its window's input over when it ends, while the outer one still holds.
TEST(RunBlocking, NestedWaitsEachHoldTheirOwnWindow) {
    QWidget outer;
    auto* outerEntry = new QLineEdit(&outer);
    ShowFocused(outerEntry);
    QWidget inner;
    auto* innerEntry = new QLineEdit(&inner);
    ShowFocused(innerEntry);

    std::atomic<bool> releaseOuter{false};
    std::atomic<bool> releaseInner{false};
    std::vector<std::string> seen;
    const auto look = [&](const char* when) {
        seen.push_back(std::string(when) + ": outer \"" + outerEntry->text().toStdString() +
                       "\", inner \"" + innerEntry->text().toStdString() + '"');
    };
    // The first timer fires inside the outer wait and starts the inner one from there. The second
    // fires inside the inner wait, so the keys are typed while both windows are held.
    QTimer::singleShot(0, &inner, [&] {
        QTimer::singleShot(0, &inner, [&] {
            TypeInto(outerEntry, "ab");
            TypeInto(innerEntry, "cd");
            QTimer::singleShot(kSettle, &inner, [&] {
                look("both wait");
                releaseInner = true;
            });
        });
        RunBlocking(&inner, [&] { WorkerWaitsFor([&] { return releaseInner.load(); }); });
        // Set only after the inner call has returned, so it fires in the outer wait, and the outer
        // worker cannot be released before the inner entry has been looked at.
        QTimer::singleShot(kSettle, &outer, [&] {
            look("inner done");
            releaseOuter = true;
        });
    });

    RunBlocking(&outer, [&] { WorkerWaitsFor([&] { return releaseOuter.load(); }); });
    // The result is not checked here, because a timeout shows in the last line that look records.
    WaitUntil([&] { return outerEntry->text() == "ab"; });
    look("both done");

    EXPECT_EQ(seen, (std::vector<std::string>{"both wait: outer \"\", inner \"\"",
                                              "inner done: outer \"\", inner \"cd\"",
                                              "both done: outer \"ab\", inner \"cd\""}));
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
                // The delay lets the call start first, so the quit request arrives while the
                // worker is already waiting.
                QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(0); });
            }
            result = RunBlocking(
                nullptr,
                [&] {
                    // Nothing in the test raises the signal, so this turns true only if
                    // RunBlocking does so when the application quits.
                    workerSawAbort = WorkerWaitsFor([&] { return abort.aborted(); });
                    workerFinished = true;
                    return 1;
                },
                &abort);
            returned = true;
            // Read straight after the return. The worker uses these locals by reference, so the
            // call has to wait for it to end even when aborting.
            finishedAtReturn = workerFinished.load();
        });
        // exec returns the code given to exit, so the quit request has to end the application's
        // own loop as well as the wait.
        EXPECT_EQ(QCoreApplication::exec(), 0);

        EXPECT_TRUE(returned);
        // The worker did return 1, but a call ended by quitting drops that value and gives an
        // empty optional.
        EXPECT_FALSE(result.has_value());
        EXPECT_TRUE(abort.aborted());
        EXPECT_TRUE(workerSawAbort) << "the worker ran out its deadline instead of being aborted";
        EXPECT_TRUE(finishedAtReturn) << "the worker was still running after the call returned";
    }

    // The application goes on working after the quit request was answered.
    EXPECT_EQ(RunBlocking(nullptr, [] { return 5; }), std::optional<int>(5));
}

}  // namespace
}  // namespace vendlore
