// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include <filesystem>
#include <memory>
#include <string>

#include "core/history/SalesHistory.h"
#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"
#include "support/CaptureStderr.h"
#include "support/PlainUser.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

using test::WaitUntil;

// Runs the sales history service against a real mail folder and a real SQLite archive, both in
// temp folders. The fixture stores the mail folder in the preferences, writes mails with a fixed
// number of receipts each and makes services over one database path. Scans and queries work in the
// background and report through the event loop, so a test first asks, then waits with WaitUntil,
// and then checks signals and answers. What was stored is counted through a separate connection,
// and since each mail holds three receipts, a total that three does not divide reveals a file
// stored in part.
constexpr int kReceiptsPerMail = 3;

// Makes the receipts differ from each other: the item carries the mail's number, the quantity and
// the second carry k. MailOf(2) holds Rope2 x1 at 10:00:00, x2 at 10:00:01 and x3 at 10:00:02. The
// seconds are "0" plus k, so more than ten receipts per mail would give malformed times.
std::string MailOf(int n) {
    std::string mail;
    for (int k = 0; k < kReceiptsPerMail; ++k) {
        mail += "Your vendor Details:\n Rope" + std::to_string(n) + " x" + std::to_string(k + 1) +
                "\n Price: 100 gold\n Vendor Location: Dock\n Sold by: Ann\n Bought by: Ben\n"
                " Date: 2024-05-06 10:00:0" +
                std::to_string(k) + "\n\n";
    }
    return mail;
}

// The folders are members and a service is a local of the test body, so the service ends before
// its folders are deleted.
class SalesHistoryServiceTest : public ::testing::Test {
protected:
    SalesHistoryServiceTest()
        : preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        EXPECT_FALSE(
            preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + mail_.path()))
                .has_value());
    }

    // Names and contents depend on n alone. A second call with a larger count rewrites the earlier
    // mails with the same bytes and adds the new ones.
    void WriteMails(int count) {
        for (int n = 0; n < count; ++n) {
            mail_.Write("m" + std::to_string(n) + ".txt", MailOf(n));
        }
    }

    // Each call opens the same database path, so a test can end one service and go on with another
    // over the same archive.
    std::unique_ptr<SalesHistoryService> MakeService() {
        return std::make_unique<SalesHistoryService>(Database(), preferences_);
    }

    std::string Database() const { return home_.Path("history.sqlite3"); }

    // Receipts stored, read through a connection of the test's own.
    int64_t Stored() const {
        Result<std::unique_ptr<SalesHistory>> history = SalesHistory::Open(Database());
        EXPECT_TRUE(history);
        Result<SalesSummary> summary = (*history)->Summary({});
        // -1 marks a failed read, which differs from an empty archive's 0 and also fails the test
        // for whole files, as -1 % 3 is not 0.
        return summary ? summary->receipts : -1;
    }

    test::TempDir home_{"vendlore-sales-service"};
    test::TempDir mail_{"vendlore-sales-service-mail"};
    // Declared after home_ because its initializer takes the path of its file from there; members
    // are built in the order of their declaration.
    Preferences preferences_;
};

TEST_F(SalesHistoryServiceTest, RequestsDuringAScanMakeOneMoreScan) {
    WriteMails(3);
    const auto service = MakeService();
    // The spies are connected before the first request, or an early signal would go uncounted.
    QSignalSpy started(service.get(), &SalesHistoryService::scanStarted);
    QSignalSpy finished(service.get(), &SalesHistoryService::scanFinished);

    // The first scan cannot end before the event loop runs, so the others find it running.
    service->ScanStoredFolder();
    // This request is remembered until the running scan ends, and the next one merges with it:
    // three requests, two scans.
    service->ScanStoredFolder();
    service->ScanStoredFolder();
    EXPECT_TRUE(service->scanning());
    // The count alone would not do, since the test also needs the service to be idle when it looks
    // for a third scan.
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 2 && !service->scanning(); }));
    // A third scan would have started from the call that ended the second; handle what that
    // call may have queued as well.
    test::ProcessPendingEvents();

    EXPECT_EQ(started.size(), 2);
    EXPECT_EQ(finished.size(), 2);
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << "the first scan stored the receipts";
    EXPECT_FALSE(finished.at(1).at(0).toBool()) << "the second found nothing new";
    EXPECT_EQ(Stored(), 3 * kReceiptsPerMail);
}

TEST_F(SalesHistoryServiceTest, QueriesAnswerOnTheGuiThreadAndNotAfterTheirReceiverHasGone) {
    WriteMails(2);
    const auto service = MakeService();
    service->ScanStoredFolder();
    ASSERT_TRUE(WaitUntil([&] { return !service->scanning(); }));

    // Empty until the answer comes, which keeps "not answered yet" apart from an answer of 0
    // receipts or of -1 for an error.
    std::optional<int64_t> answered;
    QObject receiver;
    service->Query<SalesSummary>(
        &receiver, [](SalesHistory& history) { return history.Summary({}); },
        [&](Result<SalesSummary> summary) {
            // The work runs on a worker, but the answer must arrive on the receiver's thread,
            // where it may touch GUI objects without locks.
            EXPECT_EQ(QThread::currentThread(), receiver.thread());
            answered = summary ? summary->receipts : -1;
        });
    EXPECT_FALSE(answered.has_value()) << "answered before the event loop ran";
    ASSERT_TRUE(WaitUntil([&] { return answered.has_value(); }));
    EXPECT_EQ(*answered, 2 * kReceiptsPerMail);

    bool late = false;
    auto gone = std::make_unique<QObject>();
    service->Query<SalesSummary>(
        gone.get(), [](SalesHistory& history) { return history.Summary({}); },
        [&](Result<SalesSummary>) { late = true; });
    // The event loop has not run since the query was made, so its answer cannot have been
    // delivered before the receiver goes.
    gone.reset();
    // Queries run in turn on one worker and answer in turn: once the next one has answered, the
    // one for the gone receiver has been delivered, had it been.
    bool next = false;
    service->Query<SalesSummary>(
        &receiver, [](SalesHistory& history) { return history.Summary({}); },
        [&](Result<SalesSummary>) { next = true; });
    ASSERT_TRUE(WaitUntil([&] { return next; }));
    EXPECT_FALSE(late);
}

// Ending the client mid-scan stops at a file's end: what is stored is whole, the rest follows
// on the next scan.
TEST_F(SalesHistoryServiceTest, EndingMidScanKeepsWholeFilesAndTheNextScanCompletes) {
    // Enough files that the scan should still have work left when its first progress signal
    // arrives.
    constexpr int kMails = 1500;
    WriteMails(kMails);
    {
        const auto service = MakeService();
        QSignalSpy progress(service.get(), &SalesHistoryService::scanProgress);
        service->ScanStoredFolder();
        // The second condition ends the wait if the scan finishes without a progress signal being
        // seen. Leaving the block then destroys the service, in mid-scan if files remain.
        ASSERT_TRUE(WaitUntil([&] { return progress.size() > 0 || !service->scanning(); }));
    }
    // Counted after the service has gone, so no worker is still adding receipts.
    const int64_t stored = Stored();
    EXPECT_EQ(stored % kReceiptsPerMail, 0) << "a file was stored in part";

    const auto service = MakeService();
    service->ScanStoredFolder();
    ASSERT_TRUE(WaitUntil([&] { return !service->scanning(); }));
    // Must be exactly 4500: fewer would mean files lost by the interruption, more would mean
    // receipts stored twice.
    EXPECT_EQ(Stored(), kMails * kReceiptsPerMail);
}

// The event loop does not run between the three calls, so Forget finds the scan still under way
// and has to abort it, and the later request arrives while forgetting is not yet done.
TEST_F(SalesHistoryServiceTest, ForgetDuringAScanDeletesTheArchiveAndDropsScansAskedMeanwhile) {
    WriteMails(400);
    const auto service = MakeService();
    QSignalSpy started(service.get(), &SalesHistoryService::scanStarted);
    QSignalSpy forgotten(service.get(), &SalesHistoryService::forgotten);
    service->ScanStoredFolder();

    // Two layers: the outer optional says whether the answer came, the inner Status holds an error
    // if there was one. Success is therefore an outer value whose inner one is empty.
    std::optional<Status> done;
    QObject receiver;
    service->Forget(&receiver, [&](Status removed) { done = removed; });
    service->ScanStoredFolder();  // while forgetting: dropped
    ASSERT_TRUE(WaitUntil([&] { return done.has_value(); }));

    EXPECT_FALSE(done->has_value()) << (*done)->text;
    EXPECT_EQ(forgotten.size(), 1);
    EXPECT_FALSE(std::filesystem::exists(Database()));
    // The scan asked for meanwhile would have started from the end of the aborted one, which
    // came before the answer; handle what that may have queued as well.
    test::ProcessPendingEvents();
    // The one start is that of the aborted scan; a second would mean that the dropped request had
    // been kept and would fill the archive again.
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(service->scanning());

    // Afterwards the archive starts afresh.
    service->ScanStoredFolder();
    ASSERT_TRUE(WaitUntil([&] { return !service->scanning(); }));
    // The mails are still in their folder, so a full 1200 receipts shows that the archive kept no
    // memory of files already read.
    EXPECT_EQ(Stored(), 400 * kReceiptsPerMail);
}

// Entries that cannot be read fail every scan: the log hears of them once, in one line.
TEST_F(SalesHistoryServiceTest, UnreadableMailIsLoggedOnceInOneLine) {
    WriteMails(1);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        // Folders named like mail files: they pass for mail by name but cannot be read as regular
        // files, whichever user runs the test.
        std::filesystem::create_directories(mail_.Path(name));
    }
    const auto service = MakeService();
    std::vector<std::string> lines;
    {
        // One capture spans the three scans, so a repeated message would show up as a second line.
        const test::CaptureStderr capture;
        for (int scan = 0; scan < 3; ++scan) {
            service->ScanStoredFolder();
            ASSERT_TRUE(WaitUntil([&] { return !service->scanning(); }));
        }
        for (const std::string& line : capture.Lines()) {
            // Other parts may write to stderr as well; only lines of the sales history count here.
            if (line.find("Sales history") != std::string::npos) {
                lines.push_back(line);
            }
        }
    }
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("Sales history: 3 files could not be read (first: " +
                            mail_.Path("a.txt") + ": not a regular file)"),
              std::string::npos)
        << lines[0];
}

TEST_F(SalesHistoryServiceTest, ADamagedArchiveIsNoticedOnce) {
    WriteMails(1);
    // A SQLite file starts with a fixed header text, so 4096 times x cannot be opened as a
    // database.
    home_.Write("history.sqlite3", std::string(4096, 'x'));
    const auto service = MakeService();
    QSignalSpy noticed(service.get(), &SalesHistoryService::noticeChanged);
    service->ScanStoredFolder();
    std::optional<int64_t> answered;
    QObject receiver;
    // Asked without waiting for the scan, so that the scan's worker and the query's worker both
    // come upon the damaged file.
    service->Query<SalesSummary>(
        &receiver, [](SalesHistory& history) { return history.Summary({}); },
        [&](Result<SalesSummary> summary) { answered = summary ? summary->receipts : -1; });
    ASSERT_TRUE(WaitUntil([&] { return !service->scanning() && answered.has_value(); }));

    ASSERT_TRUE(service->notice().has_value());
    EXPECT_NE(service->notice()->movedTo, "");
    // The damaged file must still exist under its new name: it is set aside, not deleted.
    EXPECT_TRUE(std::filesystem::exists(service->notice()->movedTo));
    EXPECT_EQ(noticed.size(), 1) << "both workers opened it, but it was moved aside once";
}

// A sound archive that cannot be written is read, never moved aside, and scans leave it alone
// until it takes writes again.
TEST_F(SalesHistoryServiceTest, AnArchiveThatCannotBeWrittenIsReadButNotScanned) {
    WriteMails(2);
    {
        // Fills the archive without the service. The block closes this connection before the file
        // loses its write permission.
        Result<std::unique_ptr<SalesHistory>> history = SalesHistory::Open(Database());
        ASSERT_TRUE(history) << history.error().text;
        ASSERT_TRUE((*history)->Scan(mail_.path()));
    }
    // Adds two mails the archive does not know, so a scan that did write would change the count.
    WriteMails(4);
    std::filesystem::permissions(Database(), std::filesystem::perms(0400));
    // Root may write whatever the mode says, so 0400 protects the file only from a plain user.
    const test::PlainUser plain;
    const auto service = MakeService();
    QSignalSpy finished(service.get(), &SalesHistoryService::scanFinished);
    QSignalSpy readOnly(service.get(), &SalesHistoryService::readOnlyChanged);
    std::optional<int64_t> answered;
    QObject receiver;
    service->Query<SalesSummary>(
        &receiver, [](SalesHistory& history) { return history.Summary({}); },
        [&](Result<SalesSummary> summary) { answered = summary ? summary->receipts : -1; });
    service->ScanStoredFolder();
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1 && answered.has_value(); }));

    // 6, not 12: the answer holds the two mails stored earlier and nothing of the two added since.
    EXPECT_EQ(*answered, 2 * kReceiptsPerMail);
    EXPECT_EQ(service->readOnly().toStdString(), Database() + " is read-only: Permission denied");
    EXPECT_EQ(readOnly.size(), 1) << "both workers opened it; it changed once";
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    // An archive that is read-only is reported through readOnly() alone, neither as a scan problem
    // nor as a notice of damage.
    EXPECT_EQ(service->scanProblem(), "");
    EXPECT_FALSE(service->notice().has_value());
    for (const auto& entry : std::filesystem::directory_iterator(home_.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos);
    }

    // Mended, the next scan stores the new mail and the note goes.
    std::filesystem::permissions(Database(), std::filesystem::perms(0600));
    // The same service must notice that the file takes writes again, without being made anew.
    service->ScanStoredFolder();
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    EXPECT_EQ(service->readOnly(), "");
    EXPECT_EQ(Stored(), 4 * kReceiptsPerMail);
}

}  // namespace
}  // namespace vendlore
