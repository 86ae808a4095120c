// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui_support/ManualClock.h"
#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "platform/system/SingleInstance.h"
#include "support/CaptureStderr.h"
#include "support/TaggedMail.h"
#include "ui/UiHarness.h"
#include "ui/shell/ClientHarness.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Startup.h"

namespace vendlore {
namespace {

using test::Notification;

// Runs a whole client with a simulated tray and follows it through closing, background starts,
// uploads and a second start. Most tests close the main window inside a real event loop and tell
// from the exit code whether the program ended or stayed in the tray. Notifications, preferences
// and the stub service belong to the fixture and outlive a single client, so tests clear them or
// count from an earlier state where that matters. A client does nothing visible until Start() is
// called, and a close has to follow that call. Waiting for a tray is tested on a manual clock, so
// minutes pass without delay.
const QString kClosedNotice = QStringLiteral(
    "Vendlore is still running and uploads new mail. Choose Quit in its tray menu to end it.");

// Closes the window as the window manager does, inside the application's own event loop.
// Gives the loop's exit code: 0 when closing ended the program, kStillRunning when it ran on.
constexpr int kStillRunning = 7;
// Runs QApplication::exec() until something ends it. If closing quits the program, the loop
// returns 0; if not, the timer ends it with kStillRunning, a value a normal quit does not give.
int CloseInEventLoop(MainWindow& window) {
    // Ends with the loop: left running, it would end the waits of later tests.
    QTimer stillRunning;
    // A single shot is enough, because the first timeout already ends the loop.
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout,
                     [] { QCoreApplication::exit(kStillRunning); });
    // The zero timer fires once exec() is running. A close sent before that would ask a loop to
    // quit that has not started.
    QTimer::singleShot(0, &window, [&window, &stillRunning] {
        QWindowSystemInterface::handleCloseEvent(window.windowHandle());
        // Window system events are queued; flushing delivers the close now, so the timer below
        // starts after the window has handled it.
        QWindowSystemInterface::flushWindowSystemEvents();
        // A quit asked for by now, or posted by the close, ends the loop before this.
        stillRunning.start(50);
    });
    const int code = QApplication::exec();
    // A quit request that is still queued would end the next event loop of a later test at once.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    return code;
}

using TrayTest = test::ClientHarness;

// Runs all four combinations of tray and automatic upload. Only with both does the client have a
// reason to run on and an icon to be reached by; in the other three closing ends the program.
TEST_F(TrayTest, ClosingKeepsTheClientInTheTrayOnlyWithATrayAndAutomaticUpload) {
    const struct {
        const char* name;
        bool trayAvailable;
        bool autoUpload;
        bool runsOn;
    } rows[] = {
        {"no tray, automatic upload off", false, false, false},
        {"no tray, automatic upload on", false, true, false},
        {"tray, automatic upload off", true, false, false},
        {"tray, automatic upload on", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto client = MakeClient(row.trayAvailable, row.autoUpload);
        MainWindow& window = client->window();
        client->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Held in a QPointer because closing may delete this window or merely hide it; the check
        // below accepts both.
        const QPointer<QWidget> appearance(window.openAppearanceWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(appearance));

        const int code = CloseInEventLoop(window);

        EXPECT_EQ(code, row.runsOn ? kStillRunning : 0);
        EXPECT_EQ(window.ended(), !row.runsOn);
        // The window goes out of sight in every row, so it cannot tell the cases apart; the exit
        // code and ended() do.
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(client->tray().icon()->isVisible(), row.runsOn);
        if (row.runsOn) {
            // Like closing: no window of the client stays open.
            EXPECT_TRUE(appearance.isNull() || !appearance->isVisible());
        }
    }
}

// Covers two closes in one run and a third in another. The block destroys the first client before
// the second is made, while the fixture keeps the notifications of both.
TEST_F(TrayTest, TheFirstCloseIntoTheTraySaysSoOnceEver) {
    {
        const auto client = MakeClient(true, true);
        client->Start();
        ASSERT_EQ(CloseInEventLoop(client->window()), kStillRunning);
        EXPECT_EQ(notifications_,
                  (std::vector<Notification>{{QStringLiteral("Vendlore"), kClosedNotice}}));

        // Brings the window back through the tray menu, so that the second close is again one of a
        // visible window.
        client->tray().menu()->findChild<QAction*>(QStringLiteral("trayOpenAction"))->trigger();
        ASSERT_TRUE(client->window().isVisible());
        ASSERT_EQ(CloseInEventLoop(client->window()), kStillRunning);
        EXPECT_EQ(notifications_.size(), 1u) << "the second close said it again";
    }
    // Remembered in the stored preferences, for the next run of the client.
    EXPECT_TRUE(Preferences(PreferencesFile{preferences_.path()}).Bool(kTrayNoticeShownKey));
    const auto next = MakeClient(true, true);
    next->Start();
    ASSERT_EQ(CloseInEventLoop(next->window()), kStillRunning);
    EXPECT_EQ(notifications_.size(), 1u) << "the next run said it again";
}

TEST_F(TrayTest, TrayMenuOpensTheWindowAndQuitEndsTheProgram) {
    const auto client = MakeClient(true, true);
    MainWindow& window = client->window();
    client->Start();
    // Closed first, so that opening from the tray has a hidden window to bring back.
    ASSERT_EQ(CloseInEventLoop(window), kStillRunning);
    QMenu* menu = client->tray().menu();
    // The menu the tests trigger must be the one the icon shows to the user.
    ASSERT_EQ(menu, client->tray().icon()->contextMenu());
    std::vector<QString> texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts.push_back(action->text());
        }
    }
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Open Vendlore"),
                                           QStringLiteral("Upload Now"), QStringLiteral("Quit")}));

    menu->findChild<QAction*>(QStringLiteral("trayOpenAction"))->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    // A click on the icon itself opens the window as well.
    ASSERT_EQ(CloseInEventLoop(window), kStillRunning);
    // Emits the signal Qt sends for a click on the icon, since the test has no real tray to click
    // in.
    emit client->tray().icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());

    // Queued so that Quit is triggered while the loop below is running and has something to end.
    QTimer::singleShot(0, menu, [menu] {
        menu->findChild<QAction*>(QStringLiteral("trayQuitAction"))->trigger();
    });
    QTimer stillRunning;
    QObject::connect(&stillRunning, &QTimer::timeout,
                     [] { QCoreApplication::exit(kStillRunning); });
    // A way out in case Quit does not work: after five seconds the loop ends with kStillRunning
    // and the comparison with 0 fails instead of hanging.
    stillRunning.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(window.ended());
}

// "Upload Now" runs an automatic batch: the tooltip follows it, and only a failure notifies.
TEST_F(TrayTest, UploadNowUploadsTheMailTheTooltipFollowsAndAFailureNotifies) {
    // Both rows upload one mail and differ in the service's answer, which decides the final
    // tooltip and whether a notification appears.
    const struct {
        const char* name;
        const char* status;
        // Compared as a beginning, so the tooltip may go on after it.
        const char* toolTip;
        bool notified;
    } rows[] = {
        {"the service takes it", "200 OK", "Vendlore: idle", false},
        {"the service fails", "500 Internal Server Error",
         "Vendlore: The price service refused the upload (status 500).", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TempDir mail("vendlore-tray-mail");
        mail.Write("a.txt", test::TaggedMail("a"));
        ASSERT_EQ(preferences_.SetString(
                      kMailDirKey, QStringLiteral("file://") + QString::fromStdString(mail.path())),
                  std::nullopt);
        // The rows share the fixture's preferences and use mail with the same tag. Clearing the
        // ledger keeps what the first row recorded out of the second.
        ASSERT_EQ(preferences_.Remove(kLedgerKey), std::nullopt);
        server_.Respond("/receipts", test::CannedResponse{.status = row.status});
        notifications_.clear();
        const auto client = MakeClient(true, true);
        client->Start();
        // Sends the window into the tray, so the later check that a batch opens no window means
        // something.
        ASSERT_EQ(CloseInEventLoop(client->window()), kStillRunning);
        notifications_.clear();  // the notice of the first close
        QSystemTrayIcon* icon = client->tray().icon();
        std::vector<QString> toolTips;
        // Collects every tooltip along the way, because the progress text is gone again by the
        // time the batch is over.
        QObject::connect(&client->autoUpload(), &AutoUploader::stateChanged, icon,
                         [&] { toolTips.push_back(icon->toolTip()); });

        const size_t before = server_.Requests().size();
        const test::CaptureStderr quiet;
        client->tray()
            .menu()
            ->findChild<QAction*>(QStringLiteral("trayUploadNowAction"))
            ->trigger();

        // "Not running" is also true before a batch has begun. Requiring a recorded tooltip with
        // the final text makes sure the batch has started and ended.
        ASSERT_TRUE(test::WaitUntil([&] {
            return !client->autoUpload().running() && !toolTips.empty() &&
                   toolTips.back().startsWith(QString::fromLatin1(row.toolTip));
        }));
        std::vector<std::string> uploaded;
        const std::vector<test::RecordedRequest> requests = server_.Requests();
        // Starts behind the requests made before the click, so only those of this batch are
        // listed.
        for (size_t k = before; k < requests.size(); ++k) {
            uploaded.push_back(requests[k].target + " " + test::MailTag(requests[k]));
        }
        // Exactly one upload: a failed one is not repeated within the batch.
        EXPECT_EQ(uploaded, std::vector<std::string>{"/receipts a"});
        EXPECT_NE(std::find(toolTips.begin(), toolTips.end(), "Vendlore: uploading 1 of 1"),
                  toolTips.end());
        EXPECT_EQ(icon->toolTip(), client->autoUpload().toolTip());
        EXPECT_FALSE(client->window().isVisible()) << "an automatic batch opens no window";
        if (row.notified) {
            ASSERT_EQ(notifications_.size(), 1u);
            EXPECT_EQ(notifications_[0].icon, QSystemTrayIcon::Warning);
            // Checks the beginning only; the text goes on with the time of the next attempt, which
            // differs from run to run.
            EXPECT_TRUE(notifications_[0].text.startsWith(
                "The price service refused the upload (status 500). Nothing was lost: 1 mail "
                "waits and goes at "))
                << notifications_[0].text.toStdString();
        } else {
            EXPECT_TRUE(notifications_.empty());
        }
    }
}

TEST_F(TrayTest, TheIconFollowsAutomaticUploadAndTurningItOffInTheTrayBringsTheWindowBack) {
    const auto client = MakeClient(true, true);
    MainWindow& window = client->window();
    client->Start();
    ASSERT_EQ(CloseInEventLoop(window), kStillRunning);
    ASSERT_FALSE(window.isVisible());

    const test::CaptureStderr quiet;
    // With the window hidden and the icon about to go, the user would have no way left to reach
    // the client, so the window must come back by itself.
    client->autoUpload().setEnabled(false);

    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(client->tray().icon()->isVisible());

    // Turned on again from the upload page, the icon is back at once.
    client->autoUpload().setEnabled(true);
    EXPECT_TRUE(client->tray().icon()->isVisible());
    client->autoUpload().setEnabled(false);
    EXPECT_EQ(CloseInEventLoop(window), 0) << "without the icon, closing ends the program";
}

// Stands in for a later start of the client: asks the running one to come to the front.
void SecondStart(const QString& folder) {
    // The claim runs on another thread while this one keeps handling events. The running instance
    // lives on this thread, and blocking here would keep it from answering.
    std::future<SingleInstance::Outcome> later = std::async(std::launch::async, [&] {
        // The name has to equal the one the first instance uses; together with the folder it
        // decides which client is found.
        SingleInstance instance(folder, QStringLiteral("tray.test"));
        return instance.Claim();
    });
    // Alternates between a short wait for the claim and a short turn of the event loop until the
    // claim has its result.
    while (later.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(later.get(), SingleInstance::Outcome::OtherRunning);
}

// In the background the window stays out of sight (hidden with a tray icon to reach it, else
// minimised) and the start-up notices wait for it: nothing is fetched, nothing pops up.
TEST_F(TrayTest, BackgroundStartShowsItsNoticesOnlyWhenTheWindowIsFirstShown) {
    // The window is minimised unless there is both a tray and automatic upload: only then is an
    // icon present, and the window can be hidden completely.
    const struct {
        const char* name;
        bool trayAvailable;
        bool autoUpload;
        bool minimised;
    } rows[] = {
        {"tray, automatic upload on", true, true, false},
        {"tray, automatic upload off", true, false, true},
        {"no tray", false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answer("v0.7.0", "Servers down");
        const test::TempDir run("vendlore-instance");
        // Declared before the client, which gets a pointer to it and is therefore destroyed first.
        SingleInstance instance(QString::fromStdString(run.path()), QStringLiteral("tray.test"));
        ASSERT_EQ(instance.Claim(), SingleInstance::Outcome::First);
        // The server's log continues from row to row, so the check is for no growth and not for an
        // empty log.
        const size_t requestsBefore = RequestedPaths().size();
        const auto client = MakeClient(row.trayAvailable, row.autoUpload, true, &instance);
        MainWindow& window = client->window();

        client->Start();
        // The notices would come from Start() (the news is fetched there) or from the events
        // showing the window queues.
        test::ProcessPendingEvents();

        // Qt counts a minimised window as visible, so both checks expect the same value: both true
        // when minimised, both false when hidden.
        EXPECT_EQ(window.isVisible(), row.minimised);
        EXPECT_EQ(window.isMinimized(), row.minimised);
        EXPECT_TRUE(window.findChildren<QMessageBox*>().isEmpty());
        EXPECT_EQ(RequestedPaths().size(), requestsBefore) << "the news was fetched unseen";

        SecondStart(QString::fromStdString(run.path()));

        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        // The notices open through the event loop after the window is shown, so their number and
        // visibility are polled.
        ASSERT_TRUE(test::WaitUntil([&] {
            const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
            return boxes.size() == 2 && boxes[0]->isVisible() && boxes[1]->isVisible();
        }));
        const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
        EXPECT_EQ(boxes[0]->windowTitle(), "Update Available");
        EXPECT_EQ(boxes[1]->windowTitle(), "Vendlore Message");
        // Closes the modal notices before the next row starts a new client.
        for (QMessageBox* box : boxes) {
            box->close();
        }
    }
}

TEST_F(TrayTest, BackgroundStartHoldsTheDamagedPreferencesNoticeUntilTheWindowIsShown) {
    // The text breaks off after the key, so the file counts as damaged and automatic upload is not
    // switched on by it.
    const QString path = QString::fromStdString(folder_.Write("damaged.json", R"({"AutoUpload":)"));
    const test::CaptureStderr quiet;
    Preferences damaged{PreferencesFile{path}};
    ClientStart start;
    start.release = release_;
    start.background = true;
    start.trayAvailable = [] { return true; };
    // Built directly and not through MakeClient(), because this client needs the damaged
    // preferences in place of the fixture's.
    Client client(damaged, start);
    // Reading the damaged file must not open a dialog from the constructor either; the notice has
    // to wait past Start() as well.
    ASSERT_TRUE(client.window().findChildren<QMessageBox*>().isEmpty());

    client.Start();
    test::ProcessPendingEvents();  // the notice would come from Start() or the events it queues

    EXPECT_TRUE(client.window().findChildren<QMessageBox*>().isEmpty());
    EXPECT_TRUE(client.window().isVisible()) << "automatic upload is off: shown minimised";
    // Showing the window is what releases the notice, just as it does for the news.
    BringToFront(client.window());
    ASSERT_TRUE(test::WaitUntil([&] {
        const QList<QMessageBox*> boxes = client.window().findChildren<QMessageBox*>();
        return !boxes.isEmpty() && boxes[0]->isVisible();
    }));
    EXPECT_EQ(client.window().findChildren<QMessageBox*>()[0]->windowTitle(), "Error");
}

// The icon warns from the first failure on, until an upload succeeds; a failure that comes
// again alike is not notified again.
TEST_F(TrayTest, AFailureShowsAWarningSignUntilASuccessAndIsNotifiedOnce) {
    const test::TempDir mail("vendlore-tray-mail");
    mail.Write("a.txt", test::TaggedMail("a"));
    ASSERT_EQ(preferences_.SetString(
                  kMailDirKey, QStringLiteral("file://") + QString::fromStdString(mail.path())),
              std::nullopt);
    server_.Respond("/receipts", test::CannedResponse{.status = "500 Internal Server Error"});
    const auto client = MakeClient(true, true);
    client->Start();
    ASSERT_EQ(CloseInEventLoop(client->window()), kStillRunning);
    notifications_.clear();  // the notice of the first close
    TrayIcon& tray = client->tray();
    // Draws the icon at a fixed 32 by 32, so images taken at different times can be compared pixel
    // by pixel.
    const auto image = [&tray] { return tray.icon()->icon().pixmap(32, 32).toImage(); };
    // Taken before the first failure, as the picture of the icon without a sign.
    const QImage emblem = image();
    QAction* uploadNow = tray.menu()->findChild<QAction*>(QStringLiteral("trayUploadNowAction"));
    const test::CaptureStderr quiet;

    uploadNow->trigger();  // returns once the batch is over
    // Repeats the same failure; a second notification here would make the count below 2.
    uploadNow->trigger();

    EXPECT_TRUE(tray.warning());
    const QImage warning = image();
    // The image is split into quarters of 16 by 16: the top left one has to stay the same, and the
    // bottom right one, which starts at (16, 16), has to change.
    EXPECT_EQ(warning.copy(0, 0, 16, 16), emblem.copy(0, 0, 16, 16)) << "the emblem stays";
    EXPECT_NE(warning.copy(16, 16, 16, 16), emblem.copy(16, 16, 16, 16)) << "no sign in its corner";
    ASSERT_EQ(notifications_.size(), 1u) << ::testing::PrintToString(notifications_);
    EXPECT_EQ(notifications_[0].icon, QSystemTrayIcon::Warning);

    server_.Respond("/receipts", test::CannedResponse{});
    uploadNow->trigger();

    EXPECT_FALSE(tray.warning());
    // After the success the whole image must match again, not just the corner with the sign.
    EXPECT_EQ(image(), emblem);
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Vendlore: idle"));
    // Still the one from the first failure: the success is not notified either.
    EXPECT_EQ(notifications_.size(), 1u);
}

// Started with the session, the client may come up before the desktop's panel: it asks again
// for a while and moves into the tray once there is one, unless the window was opened meanwhile.
TEST_F(TrayTest, ABackgroundStartWithoutATrayMovesIntoOneThatAppearsWithinTwoMinutes) {
    using namespace std::chrono_literals;
    enum class After { InTheTray, Minimised, Shown };
    // The rows give the time at which a tray appears and whether the window was opened before it;
    // the last column is where the client must end up.
    const struct {
        const char* name;
        std::chrono::milliseconds trayComes;
        bool openedFirst;
        After after;
    } rows[] = {
        {"the panel comes after ten seconds", 10s, false, After::InTheTray},
        {"the panel comes after three minutes", 3min, false, After::Minimised},
        {"the window was opened before the panel came", 10s, true, After::Shown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The clock and the flag are declared before the client, so they are still there whenever
        // the client's timers or its tray check use them.
        test::ManualClock clock;
        bool trayUp = false;
        const test::CaptureStderr quiet;
        // The lambda is asked again each time, so changing the flag later acts like a panel that
        // has just come up.
        const auto client = MakeClient([&trayUp] { return trayUp; }, true, true, nullptr,
                                       TrayWatch{.timers = clock.Timers()});
        MainWindow& window = client->window();
        client->Start();
        test::ProcessPendingEvents();
        ASSERT_TRUE(window.isMinimized());
        if (row.openedFirst) {
            // Opened while there is still no tray: the icon may appear later, but the window must
            // not be taken away from the user.
            BringToFront(window);
        }

        clock.Advance(row.trayComes);
        trayUp = true;
        // Gives the client time to ask once more after the tray is up. In the first row that is
        // between 10 and 20 seconds after the start; in the second, 180 seconds have already
        // passed, beyond the two minutes, so the tray goes unnoticed.
        clock.Advance(10s);

        EXPECT_EQ(client->tray().icon()->isVisible(), row.after != After::Minimised);
        // A minimised window counts as visible too, so this is false only when the client has
        // moved into the tray.
        EXPECT_EQ(window.isVisible(), row.after != After::InTheTray);
        EXPECT_EQ(window.isMinimized(), row.after == After::Minimised);
    }
}

}  // namespace
}  // namespace vendlore
