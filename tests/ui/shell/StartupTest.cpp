// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"
#include "support/CaptureStderr.h"
#include "support/TaggedMail.h"
#include "support/TempDir.h"
#include "ui/UiHarness.h"
#include "ui/pages/Page.h"
#include "ui/shell/ClientHarness.h"
#include "ui/shell/Metadata.h"
#include "ui/shell/Startup.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;

using StartupNotices = test::UiHarness;

// Lines of the client's own log ("YYYY/MM/DD HH:MM:SS ..."), without the toolkit's chatter.
std::vector<std::string> LogLines(const test::CaptureStderr& capture) {
    // The pattern has to match the whole line. A line that passes therefore has at least 20
    // characters before its text: 10 for the date, 8 for the time and two spaces.
    static const std::regex stamped(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} .*)");
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines()) {
        if (std::regex_match(line, stamped)) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(StartupNotices, UpdateAndMessageShowTwoNoticesWithTheMessageOnTop) {
    // The version ends in a newline that must not show up in the notice, while the newline inside
    // the message has to be kept.
    Answer("v0.7.0\n", "Servers down\nat noon");
    const auto window = ShowMainWindow(QStringLiteral("process"));

    AnnounceNews(window.get(), release_);

    // Searched without waiting: both boxes must exist as children of the window when
    // AnnounceNews() returns, though they may become visible later.
    const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 2);
    ASSERT_TRUE(test::WaitUntil([&] { return boxes[0]->isVisible() && boxes[1]->isVisible(); }));
    // With several modal windows open Qt names the one on top, which makes this a check of the
    // stacking order.
    auto* top = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(top, nullptr) << "no notice is modal";
    EXPECT_EQ(top->windowTitle(), "Vendlore Message");
    EXPECT_EQ(top->text(), "Servers down\nat noon");
    EXPECT_TRUE(top->isVisible());

    // The box is expected to delete itself after closing, so the test watches it through a
    // QPointer and waits for that before asking which notice is on top now.
    const QPointer<QMessageBox> message(top);
    top->close();
    ASSERT_TRUE(test::WaitUntil([&] { return message.isNull(); }));
    auto* below = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(below, nullptr) << "the update notice should be under the message notice";
    EXPECT_EQ(below->windowTitle(), "Update Available");
    EXPECT_EQ(below->text(), "version v0.7.0 is available\nGo to the Welcome page for details");
    EXPECT_TRUE(below->isVisible());
    // The lower notice belongs to the main window and not to the notice above it, so it outlives
    // that one.
    EXPECT_EQ(below->parentWidget(), window.get());
}

// Both notices answer the keyboard, the top one first: the key goes to whatever window has the
// focus, as the window system sends it.
TEST_F(StartupNotices, TheTopNoticeTakesTheKeysThenTheOneBelow) {
    // Each key must dismiss a notice by itself, so every row starts with a new window and a new
    // pair of notices.
    const struct {
        const char* name;
        Qt::Key key;
        const char* text;
    } rows[] = {{"Return", Qt::Key_Return, "\r"},
                {"Space", Qt::Key_Space, " "},
                {"Escape", Qt::Key_Escape, "\x1b"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answer("v0.7.0", "Servers down");
        const auto window = ShowMainWindow(QStringLiteral("process"));
        AnnounceNews(window.get(), release_);
        const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>();
        ASSERT_EQ(boxes.size(), 2);
        // Children are listed in the order they were added: the update notice comes first and the
        // message notice, which lies on top, second.
        const QPointer<QMessageBox> update(boxes[0]);
        const QPointer<QMessageBox> message(boxes[1]);
        ASSERT_TRUE(test::WaitUntil([&] { return update->isVisible() && message->isVisible(); }));
        // As seen under X: the focus settles on the main window, under both notices.
        QWindowSystemInterface::handleWindowActivated(window->windowHandle());
        // Activating the main window has to hand the focus on to the top notice; otherwise the
        // keys below would go to a window that is blocked by it.
        EXPECT_TRUE(test::WaitUntil(
            [&] { return QGuiApplication::focusWindow() == message->windowHandle(); }, 2s))
            << "the top notice did not take the focus";

        const auto press = [&] {
            // Asked for at each press, so the second press goes to whichever window took the focus
            // once the first notice was gone.
            QWindow* focus = QGuiApplication::focusWindow();
            const QString text = QString::fromLatin1(row.text);
            QWindowSystemInterface::handleKeyEvent(focus, QEvent::KeyPress, row.key, Qt::NoModifier,
                                                   text);
            QWindowSystemInterface::handleKeyEvent(focus, QEvent::KeyRelease, row.key,
                                                   Qt::NoModifier, text);
        };
        press();
        EXPECT_TRUE(test::WaitUntil([&] { return message.isNull(); })) << "the top notice stayed";
        // One press and release may close one notice only; the release must not carry over to the
        // notice below.
        EXPECT_FALSE(update.isNull()) << "the notice below went with it";
        press();
        EXPECT_TRUE(test::WaitUntil([&] { return update.isNull(); })) << "the notice below stayed";
    }
}

// The title as the X11 plugin hands it to the window manager (_NET_WM_NAME).
struct X11Title : QPlatformWindow {
    static QString Of(const QWidget& window) {
        return formatWindowTitle(window.windowTitle(), QString::fromUtf8(" \u2014 "));
    }
};

TEST_F(StartupNotices, WindowsAndNoticesKeepTheirExactTitles) {
    // Registered before the titles are formatted, because the formatting takes the application's
    // metadata into account.
    RegisterMetadata(*qApp);
    Answer("v0.7.0", "Servers down");
    const auto window = ShowMainWindow(QStringLiteral("process"));
    QWidget* appearance = window->openAppearanceWindow();
    AnnounceNews(window.get(), release_);
    const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 2);
    ASSERT_TRUE(test::WaitUntil([&] { return boxes[0]->isVisible() && boxes[1]->isVisible(); }));

    // Every kind of top-level window is covered: the main window, a secondary window and both
    // notices. None may gain the application's name as a suffix.
    const struct {
        QWidget* window;
        const char* title;
    } rows[] = {{window.get(), "Vendlore"},
                {appearance, "Appearance"},
                {boxes[0], "Update Available"},
                {boxes[1], "Vendlore Message"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(X11Title::Of(*row.window), QString::fromUtf8(row.title));
    }
    // The name stays the application's for screen readers.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    // Keeping the suffix off the titles must not be achieved by leaving the application without a
    // name.
    EXPECT_EQ(application->text(QAccessible::Name), "Vendlore");
}

// Counts the log lines as well as the dialogs: a failed request writes one line and opens no
// notice, and a service with no news writes none.
TEST_F(StartupNotices, NoNewsShowsNothingAndFailuresAreLoggedOncePerRequest) {
    // The service's address differs from run to run, so the table holds a placeholder that is
    // filled in for each row.
    const std::string version = "GET {service}/version.txt: ";
    const std::string message = "GET {service}/message.txt: ";
    struct Row {
        const char* name;
        bool reachable;
        const char* storedPage;
        std::vector<std::string> logged;  // what each log line starts with after its time stamp
    };
    // With the process page, the two lines come from AnnounceNews() alone, version first. With the
    // welcome page, that page's own pair comes before them in the opposite order, which gives
    // four.
    const Row rows[] = {
        {"same version, no message", true, "process", {}},
        {"service unreachable", false, "process", {version, message}},
        // The welcome page asks for the message first, then for the version.
        {"service unreachable, welcome page stored",
         false,
         "welcome",
         {message, version, version, message}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer("v0.6.2", std::nullopt);
        // Set in both cases, so the choice of the previous row does not carry over.
        if (row.reachable) {
            PointAtService();
        } else {
            PointAtClosedPort();
        }
        // Cuts the file name off the version address: "base/version.txt" becomes "base". This has
        // to follow the choice of service above, which decides what the address is.
        const std::string service = release_.versionUrl.substr(0, release_.versionUrl.rfind('/'));
        std::vector<std::string> logLines;
        // Declared outside the block so that the window is still there for the checks after the
        // capture has ended.
        std::unique_ptr<MainWindow> window;
        {
            const test::CaptureStderr capture;
            window = ShowMainWindow(QString::fromLatin1(row.storedPage));
            AnnounceNews(window.get(), release_);
            // Copied out while the capture exists. The checks come after the block, so their own
            // output is not captured.
            logLines = LogLines(capture);
        }

        EXPECT_TRUE(window->findChildren<QMessageBox*>().isEmpty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Stops the row when the counts differ, because the loop uses one index for both lists.
        ASSERT_EQ(logLines.size(), row.logged.size());
        for (size_t k = 0; k < logLines.size(); ++k) {
            std::string expected = row.logged[k];
            // 9 is the length of "{service}".
            expected.replace(expected.find("{service}"), 9, service);
            // Skips the 20 characters of date, time and spaces, then compares only the expected
            // beginning; the reason for the failure that follows is left open.
            EXPECT_EQ(logLines[k].substr(20, expected.size()), expected) << logLines[k];
        }
    }
}

// Reads the limits from the objects the client is built with, without sending anything. They are
// held in milliseconds, so 600 seconds compares equal to 600000.
TEST_F(StartupNotices, TheClientGivesUploadsSixHundredSecondsAndReleaseRequestsThirty) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const PageContext pages = PageContext::FromBuild(preferences_);
    const struct {
        const char* name;
        milliseconds limit;
        milliseconds expected;
    } rows[] = {
        {"upload of a page", pages.upload.http.timeout, seconds(600)},
        {"news of a page", pages.release.http.timeout, seconds(30)},
        {"start-up notices", ClientStart{}.release.http.timeout, seconds(30)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.limit, row.expected) << row.name;
    }
}

// Uses a plain widget as the parent, since ReportDamagedPreferences() needs only a window to lie
// over and the preferences that were read.
TEST(DamagedPreferences, AnErrorDialogOverTheWindowSaysWhereTheFileWent) {
    const struct {
        const char* name;
        // The damaged text breaks off after the key, so it is not valid JSON; the sound one is
        // complete.
        const char* content;
        bool damaged;
    } rows[] = {
        {"damaged", R"({"MailDir":)", true},
        {"sound", R"({"MailDir":"file:///m"})", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TempDir folder("vendlore-damage");
        const QString path = QString::fromStdString(folder.Write("p.json", row.content));
        const test::CaptureStderr quiet;
        // The clock is passed in and stands still, which makes the name of the moved file
        // predictable: 03:04:05 ends up as "-030405".
        const Preferences preferences{
            PreferencesFile{path, [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); }}};
        QWidget window;
        window.show();

        ReportDamagedPreferences(&window, preferences);

        const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
        if (!row.damaged) {
            // Gives a dialog that was merely queued the chance to open before its absence is
            // checked.
            QApplication::processEvents();
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        QMessageBox* box = boxes[0];
        ASSERT_TRUE(test::WaitUntil([&] { return box->isVisible(); }));
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        EXPECT_EQ(box->windowTitle(), "Error");
        EXPECT_EQ(box->text(), "The preferences file " + path +
                                   " could not be read and was moved aside to " + path +
                                   ".damaged-20260102-030405. The client starts with empty "
                                   "preferences.");
        box->close();
    }
}

// A second start shows the window as the user left it: back from minimised or hidden, and still
// maximised when it was.
TEST(BringToFront, ShowsTheWindowAsItWasBefore) {
    // The expected state is the earlier one without the minimised bit: minimised and maximised
    // together become maximised, minimised alone becomes no state.
    const struct {
        const char* name;
        Qt::WindowStates before;
        bool hidden;
        Qt::WindowStates after;
    } rows[] = {
        {"hidden", Qt::WindowNoState, true, Qt::WindowNoState},
        {"minimised", Qt::WindowMinimized, false, Qt::WindowNoState},
        {"minimised from maximised", Qt::WindowMinimized | Qt::WindowMaximized, false,
         Qt::WindowMaximized},
        {"maximised", Qt::WindowMaximized, false, Qt::WindowMaximized},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        // Set before show(), so the window comes up in this state; the hidden row never shows it
        // at all.
        window.setWindowState(row.before);
        if (!row.hidden) {
            window.show();
        }

        BringToFront(window);

        EXPECT_TRUE(window.isVisible());
        // Whether the window is also active depends on the platform, so that bit is masked out of
        // the comparison.
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, row.after);
    }
}

// Keeps the suite name it had among the tray tests.
using TrayTest = test::ClientHarness;

// The sales archive reads the folder after every batch, with the Sales page never opened.
TEST_F(TrayTest, EachUploadBatchIsReadIntoTheSalesArchive) {
    const test::TempDir mail("vendlore-archive-mail");
    mail.Write("a.txt", test::TaggedMail("Archived"));
    // Mail folder and canned answer are in place before the client is made, so the batch finds
    // both.
    ASSERT_EQ(preferences_.SetString(
                  kMailDirKey, QStringLiteral("file://") + QString::fromStdString(mail.path())),
              std::nullopt);
    server_.Respond("/receipts", test::CannedResponse{.status = "200 OK"});
    const auto client = MakeClient(true, true);
    // Turns the asynchronous query into a plain call: the callback fills the local variable while
    // WaitUntil() runs the event loop. A failed query gives -1, which matches neither the 0
    // expected before the upload nor the 1 expected after it.
    const auto receiptsOfThisMail = [&] {
        std::optional<int64_t> receipts;
        client->sales().Query<SalesSummary>(
            &client->window(),
            [](SalesHistory& history) {
                // The filter limits the count to the tagged mail, so other receipts in the archive
                // would not disturb it.
                return history.Summary(SalesFilter{.text = "RopeArchived"});
            },
            [&](Result<SalesSummary> summary) { receipts = summary ? summary->receipts : -1; });
        EXPECT_TRUE(test::WaitUntil([&] { return receipts.has_value(); }));
        return receipts.value_or(-1);
    };
    // Proves that the receipt is not there beforehand, so the later 1 has to come from the batch.
    EXPECT_EQ(receiptsOfThisMail(), 0);

    const test::CaptureStderr quiet;
    client->autoUpload().uploadNow();

    ASSERT_TRUE(test::WaitUntil([&] { return !client->autoUpload().running(); }));
    // The archive may finish reading after the batch itself is over, so the query is repeated
    // until the receipt turns up.
    EXPECT_TRUE(test::WaitUntil([&] { return receiptsOfThisMail() == 1; }));
}

}  // namespace
}  // namespace vendlore
