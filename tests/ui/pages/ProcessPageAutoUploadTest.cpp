// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui_support/ManualClock.h"
#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/upload/AutoUploader.h"
#include "services/upload/LastUpload.h"
#include "services/upload/UploadQueue.h"
#include "support/TaggedMail.h"
#include "support/TempDir.h"
#include "support/TlsTestServer.h"
#include "ui/pages/ProcessPage.h"
#include "ui/pages/ShownDialogs.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::ErrorDialog;
using test::Information;
using test::MailTag;
using test::RecordedRequest;
using test::ShownDialog;
using test::TaggedMail;
using test::TakeDialogs;
using test::WaitUntil;

// The tests step the manual clock forward by exactly this much to make an uploader's first batch
// due, so its value costs no real waiting.
constexpr auto kQuiet = 100ms;
// Both the uploader and the last-upload record read this fixed time, which is why the expected
// texts can spell out "09:30".
const QDateTime kNow(QDate(2026, 12, 16), QTime(9, 30, 5));

// Stands in for the main window: closing it ends the program.
class QuitOnClose : public QWidget {
protected:
    // QApplication::quit() ends the event loop that the closing test runs in, so its exec()
    // returns instead of waiting on.
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        QApplication::quit();
    }
};

// The upload page of a client whose automatic upload is on, in a shown window.
class ProcessPageAutoUploadTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so home_ exists before the two paths are asked
    // of it. The uploader is left out on purpose: a test may still change context_, for instance
    // the machine identifier or the timeout, before StartUploader() takes its values over.
    ProcessPageAutoUploadTest()
        : mailDir_(home_.Path("DiscardedMail")),
          preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        std::filesystem::create_directories(mailDir_);
        // The setters of the store return an error on failure and nothing on success, hence
        // EXPECT_FALSE for a write that must work.
        EXPECT_FALSE(
            preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + mailDir_)));
        // A default CannedResponse counts as acceptance. Tests that need a refusal, a delay or
        // silence replace it later with Respond() or SetHandler().
        server_.Respond("/receipts", CannedResponse{});
        context_.preferences = &preferences_;
        context_.upload.endpoint = server_.Url("/receipts");
        context_.upload.http.caBundle = server_.caBundle();
        context_.upload.http.timeout = 20s;
        context_.pacing = 0ms;
        context_.appId = "com.example.vendlore";
        context_.machineId = [] { return Result<std::string>(std::string("4C4C4544")); };
        context_.clientVersion = "v0.6.2";
        // The page and the uploader share this one queue. That is what makes a press line up
        // behind a running automatic batch.
        context_.uploads = &queue_;
        // Who() is asked while the signal is being delivered, so the entries are right only as
        // long as the queue still names the batch's owner when it emits batchFinished.
        QObject::connect(&queue_, &UploadQueue::batchStarted,
                         [this] { batches_.push_back(Who() + " started"); });
        QObject::connect(&queue_, &UploadQueue::batchFinished,
                         [this] { batches_.push_back(Who() + " finished"); });
    }
    // The uploader as the client makes it at start.
    AutoUploader& StartUploader(bool on) {
        // The switch is stored before the uploader is built, so the uploader finds the wanted
        // state in the preferences, as it would at a real start.
        EXPECT_FALSE(preferences_.SetBool(kAutoUploadKey, on));
        // The setup repeats the values of context_, so both kinds of batch reach the same server
        // with the same identity. A change to context_ after this point no longer enters this
        // setup.
        UploadBatchSetup setup;
        setup.preferences = &preferences_;
        setup.upload = context_.upload;
        setup.pacing = context_.pacing;
        setup.appId = context_.appId;
        setup.machineId = context_.machineId;
        setup.clientVersion = context_.clientVersion;
        // The retry of one hour stays out of reach, because the tests move the manual clock by no
        // more than kQuiet. A failed batch is therefore not repeated behind a test's back.
        uploader_ = std::make_unique<AutoUploader>(
            queue_, preferences_, setup,
            test::OnClock(clock_, {.quiet = kQuiet, .retry = 1h, .now = [] { return kNow; }}));
        // These two pointers have to be in context_ before ShowPage() builds the page from it.
        // Left unset, the page has no box for automatic upload.
        context_.autoUpload = uploader_.get();
        // The record is given the uploader made just above, so it can be created only after it;
        // the member order also destroys it first.
        lastUpload_ = std::make_unique<LastUpload>(queue_, uploader_.get(), [] { return kNow; });
        context_.lastUpload = lastUpload_.get();
        return *uploader_;
    }

    // The page as the only content of a new window, of type W, shown; it counts as the main
    // window.
    template <typename W = QWidget>
    W& ShowPage() {
        auto window = std::make_unique<W>();
        // The reference is taken before the move, since `window` is empty afterwards. The object
        // itself stays at the same address.
        W& shown = *window;
        // On a second call this assignment destroys the previous window together with its page.
        // References and child pointers a test took from them are then dead, and page_ dangles
        // until it is set again below.
        window_ = std::move(window);
        context_.window = &shown;
        // The layout makes the page a child of the window, which then owns it; page_ only points
        // to it.
        page_ = new ProcessPage(context_);
        (new QVBoxLayout(&shown))->addWidget(page_);
        shown.resize(480, 320);
        shown.show();
        // Clicks and the isVisible() checks depend on a window that is really on screen, so the
        // helper waits for that before it returns.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        return shown;
    }

    // A missing child is a non-fatal failure, so the caller still gets a null pointer and has to
    // assert before it goes on. ShowPage() must have run first, as page_ is used here.
    template <typename T>
    T* Find(const char* name) const {
        T* found = page_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The tag serves as file name and as content: Mail("a") writes DiscardedMail/a.txt, and
    // MailTag() later reads "a" back from the request the server recorded.
    void Mail(const std::string& tag) {
        home_.Write("DiscardedMail/" + tag + ".txt", TaggedMail(tag));
    }
    // Tags come in the order of arrival and repeats are kept, so a mail sent twice shows up twice.
    std::vector<std::string> UploadedTags() const {
        std::vector<std::string> tags;
        for (const RecordedRequest& request : server_.Requests()) {
            tags.push_back(MailTag(request));
        }
        return tags;
    }
    // Every message box of the application, wherever it opened.
    static int OpenMessageBoxes() {
        // Pending events run first, so that a box whose opening is still queued is counted too.
        QCoreApplication::processEvents();
        int boxes = 0;
        // allWidgets() also lists widgets without a parent and hidden ones, so a box does not have
        // to belong to the page's window to be found.
        for (QWidget* widget : QApplication::allWidgets()) {
            boxes += qobject_cast<QMessageBox*>(widget) != nullptr ? 1 : 0;
        }
        return boxes;
    }
    // An owner other than the uploader counts as a press. The null check comes first because,
    // without an uploader, uploader_.get() is null as well and an idle queue would pass for
    // "automatic".
    std::string Who() const {
        if (queue_.runningOwner() == nullptr) {
            return "nobody";
        }
        return queue_.runningOwner() == uploader_.get() ? "automatic" : "press";
    }

    test::TempDir home_{"vendlore-autopage"};
    const std::string mailDir_;
    test::TlsTestServer server_;
    Preferences preferences_;
    UploadQueue queue_;
    // Null until StartUploader() runs. It is declared after the queue and the preferences it works
    // on, so it is destroyed before them.
    std::unique_ptr<AutoUploader> uploader_;
    std::unique_ptr<LastUpload> lastUpload_;
    PageContext context_;
    test::ManualClock clock_;
    std::unique_ptr<QWidget> window_;  // goes first: its page uses the queue and the uploader
    ProcessPage* page_ = nullptr;
    std::vector<std::string> batches_;
};

// The setting is followed both ways: a click has to reach the uploader and the file, and a change
// made at the uploader has to reach the box and the file.
TEST_F(ProcessPageAutoUploadTest, TheBoxBelowTheCsvBoxTurnsAutomaticUploadOnAndOff) {
    AutoUploader& uploader = StartUploader(false);
    ShowPage();
    auto* box = Find<QCheckBox>("autoUploadCheck");
    auto* csv = Find<QCheckBox>("csvCheck");
    ASSERT_TRUE(box && csv);
    EXPECT_EQ(box->text(), QStringLiteral("Upload new mail automatically"));
    EXPECT_FALSE(box->isChecked());
    // Directly below, in the same column: the next row of the boxes' column.
    ASSERT_EQ(box->parentWidget(), csv->parentWidget());
    QLayout* column = csv->parentWidget()->layout();
    EXPECT_EQ(column->indexOf(box), column->indexOf(csv) + 1);
    EXPECT_EQ(box->x(), csv->x());

    // The click is aimed at the square at the left edge: with a height of 20 it lands at (10, 10).
    // The centre of a check box stretched by its layout may lie beside the text, where a click
    // does nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));

    EXPECT_TRUE(uploader.enabled());
    EXPECT_TRUE(uploader.watching());
    // A second store over the same file shows what was written, not what preferences_ holds in
    // memory. The fallback is the opposite of the expected value, here and below, so a missing key
    // fails the check.
    EXPECT_TRUE(Preferences(PreferencesFile{preferences_.path()}).Bool(kAutoUploadKey, false));
    uploader.setEnabled(false);  // as from the tray's menu
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(Preferences(PreferencesFile{preferences_.path()}).Bool(kAutoUploadKey, true));
}

// StartUploader() is not called, so context_ carries no uploader when the page is built.
TEST_F(ProcessPageAutoUploadTest, WithoutAnUploaderThePageHasNoBox) {
    ShowPage();
    EXPECT_EQ(page_->findChild<QCheckBox*>(QStringLiteral("autoUploadCheck")), nullptr);
    EXPECT_EQ(page_->findChild<QLabel*>(QStringLiteral("autoUploadStatus")), nullptr);
}

// A warning (no machine identifier) and the outcome go to the page's lines, never to a dialog:
// a failure in plain words with its cause as the tooltip.
TEST_F(ProcessPageAutoUploadTest, AnAutomaticBatchOpensNoDialogAndThePageShowsItsOutcome) {
    // The tags in the answer's body are expected unchanged in the message.
    const QString cause =
        QStringLiteral("Bad response from server: : 500 Internal Server Error - <b>down</b>");
    const struct {
        const char* name;
        CannedResponse answer;
        QString status;  // empty: hidden
        QString last;
        QString causeShown;  // the tooltip of both
    } rows[] = {
        {"uploaded", CannedResponse{}, QString(),
         QStringLiteral("Last upload (automatic): 09:30, 1 mail uploaded."), QString()},
        {"refused", CannedResponse{.status = "500 Internal Server Error", .body = "<b>down</b>"},
         QStringLiteral("The price service refused the upload (status 500). Nothing was lost: 1 "
                        "mail waits and goes at the next upload."),
         QStringLiteral(
             "Last upload (automatic): 09:30, failed: the price service refused it (status 500)."),
         cause},
    };
    // This has to come before StartUploader(), which copies the function into the uploader's
    // setup. The batch is expected to go on without the identifier.
    context_.machineId = [] { return Result<std::string>(Error{"machine id: unreadable"}); };
    Mail("a");
    // With the switch off, no batch starts by itself; the ones seen here come from uploadNow(),
    // which works regardless of the switch.
    AutoUploader& uploader = StartUploader(false);
    ShowPage();
    auto* line = Find<QLabel>("autoUploadStatus");
    auto* last = Find<QLabel>("lastUpload");
    ASSERT_TRUE(line && last);
    EXPECT_TRUE(line->isHidden()) << "nothing to say before the first automatic batch";
    EXPECT_TRUE(last->isHidden());
    // Both lines can carry text from the server, so they must not interpret it as markup.
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(last->textFormat(), Qt::PlainText);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server_.Respond("/receipts", row.answer);
        // Without this the second row would find mail "a" in the ledger, skip it and send nothing.
        ASSERT_FALSE(preferences_.Remove(kLedgerKey));
        // The server keeps its requests across rows, so each row compares with the count before
        // it.
        const size_t before = server_.Requests().size();

        // The results are checked right after the call, which relies on uploadNow() returning
        // after its batch has ended.
        uploader.uploadNow();

        EXPECT_EQ(server_.Requests().size(), before + 1);
        EXPECT_EQ(OpenMessageBoxes(), 0);
        EXPECT_EQ(line->text(), row.status);
        EXPECT_EQ(line->isVisible(), !row.status.isEmpty());
        EXPECT_EQ(line->toolTip(), row.causeShown);
        EXPECT_EQ(last->text(), row.last);
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(last->toolTip(), row.causeShown);
    }
}

// After the dialog is closed, and on the page built anew when it is selected again.
TEST_F(ProcessPageAutoUploadTest, TheLastUploadLineTellsHowTheLastBatchOfEitherKindWent) {
    Mail("a");
    // Off, so that the order of batches is the test's alone: a refused press, an accepted press,
    // then one automatic batch.
    AutoUploader& uploader = StartUploader(false);
    QWidget& first = ShowPage();
    server_.Respond("/receipts", CannedResponse{.status = "500 Internal Server Error"});
    QTest::mouseClick(Find<QPushButton>("uploadButton"), Qt::LeftButton);
    // The dialog is taken before the label is read, since the line is expected once the dialog is
    // closed.
    EXPECT_EQ(TakeDialogs(first),
              std::vector<ShownDialog>{ErrorDialog(
                  QStringLiteral("Bad response from server: : 500 Internal Server Error - "))});
    auto* last = Find<QLabel>("lastUpload");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(),
              QStringLiteral("Last upload: 09:30, failed: the price service refused it (status "
                             "500)."));
    EXPECT_EQ(last->toolTip(),
              QStringLiteral("Bad response from server: : 500 Internal Server Error - "));

    // The refused batch stored nothing, so the same mail goes up again and the line counts 1 mail.
    server_.Respond("/receipts", CannedResponse{});
    QTest::mouseClick(Find<QPushButton>("uploadButton"), Qt::LeftButton);
    TakeDialogs(first);
    EXPECT_EQ(last->text(), QStringLiteral("Last upload: 09:30, 1 mail uploaded."));
    EXPECT_EQ(last->toolTip(), QString());

    ShowPage();  // a new window and page: the old ones are gone
    // No batch has run on this page yet, so the text can only come from the record that outlives
    // the pages.
    EXPECT_EQ(Find<QLabel>("lastUpload")->text(),
              QStringLiteral("Last upload: 09:30, 1 mail uploaded."));
    // Mail "a" is in the ledger by now, so this batch finds nothing to send. Its outcome still
    // replaces that of the press.
    uploader.uploadNow();
    EXPECT_EQ(Find<QLabel>("lastUpload")->text(),
              QStringLiteral("Last upload (automatic): 09:30, no new mail to upload."));
}

// The press is taken at once (the automatic batch holds no window), waits for the automatic
// batch, then runs with its dialogs.
TEST_F(ProcessPageAutoUploadTest, APressDuringAnAutomaticBatchRunsAfterItWithItsDialogs) {
    Mail("a");
    // The handler waits on this flag while the test's own thread goes on and sets it, so it has to
    // be atomic.
    std::atomic<bool> answer{false};
    // The answer is held back until the press has been made, which pins the press inside the
    // automatic batch. The deadline of 20 seconds lets a failing test end instead of hanging.
    server_.SetHandler([&answer](const RecordedRequest&) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return CannedResponse{};
    });
    AutoUploader& uploader = StartUploader(true);  // its first batch follows the quiet period
    QWidget& window = ShowPage();
    bool pressReturnedAtOnce = false;
    bool pressed = false;
    // The tooltip "uploading 1 of 1" marks the moment the mail is on its way; earlier state
    // changes are passed over.
    QObject::connect(&uploader, &AutoUploader::stateChanged, page_, [&] {
        if (pressed || uploader.toolTip() != QStringLiteral("Vendlore: uploading 1 of 1")) {
            return;
        }
        // Set before the click, because the click can itself cause a state change and enter this
        // function again.
        pressed = true;
        QTest::mouseClick(Find<QPushButton>("uploadButton"), Qt::LeftButton);
        // Read while the server still withholds its answer: the automatic batch is running and one
        // batch waits. Only then is the answer released, so a click that waited for the batch
        // could not give this result.
        pressReturnedAtOnce = uploader.running() && queue_.waiting() == 1;
        answer = true;
    });
    clock_.Advance(kQuiet);

    // Two batches leave two entries each, so four entries mean that both have ended.
    ASSERT_TRUE(WaitUntil([&] { return batches_.size() == 4; }));

    EXPECT_TRUE(pressReturnedAtOnce);
    EXPECT_EQ(batches_, (std::vector<std::string>{"automatic started", "automatic finished",
                                                  "press started", "press finished"}));
    EXPECT_EQ(UploadedTags(), std::vector<std::string>{"a"}) << "the press found a uploaded";
    EXPECT_EQ(TakeDialogs(window),
              std::vector<ShownDialog>{
                  Information(QStringLiteral("Uploaded"),
                              QStringLiteral("All files have been successfully processed"))});
}

TEST_F(ProcessPageAutoUploadTest, ClosingTheWindowDuringAnAutomaticUploadAbortsIt) {
    Mail("a");
    // The server takes the request and stays silent, so the close below is sure to meet a transfer
    // under way.
    server_.Respond("/receipts", CannedResponse{.neverAnswer = true});
    context_.upload.http.timeout = 10min;  // only an abort ends the transfer within the test
    AutoUploader& uploader = StartUploader(true);
    QuitOnClose& main = ShowPage<QuitOnClose>();
    QTimer closer;
    // The request has to have arrived before the window closes; otherwise there would be no
    // transfer to abort. Polling stops first so that a single close is sent.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        if (!server_.Requests().empty()) {
            closer.stop();
            QWindowSystemInterface::handleCloseEvent(main.windowHandle());
        }
    });
    closer.start(10);
    std::vector<UploadBatchOutcome::End> ends;
    QObject::connect(&queue_, &UploadQueue::batchFinished,
                     [&](const UploadBatchOutcome& outcome) { ends.push_back(outcome.end); });

    // Posted so that it runs inside exec(). A quit() called before the loop has started would have
    // no effect on it, and the test would hang.
    QTimer::singleShot(0, [&] { clock_.Advance(kQuiet); });  // the first batch comes due

    EXPECT_EQ(QApplication::exec(), 0);
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);  // would end the next test's waits

    // One entry also shows that no second batch was started after the abort.
    EXPECT_EQ(ends, std::vector<UploadBatchOutcome::End>{UploadBatchOutcome::End::Aborted});
    EXPECT_FALSE(uploader.running());
    EXPECT_EQ(server_.Requests().size(), 1u);
    // The fallback text tells a key that was never written from an empty value: an aborted batch
    // records no mail.
    EXPECT_EQ(preferences_.String(kLedgerKey, QStringLiteral("(absent)")),
              QStringLiteral("(absent)"));
    EXPECT_EQ(OpenMessageBoxes(), 0);
}

}  // namespace
}  // namespace vendlore
