/*
 * Runs an AutoUploader on a real UploadQueue against the fixture's server and mail folder, and
 * checks when batches start, what they upload and what the status texts say. Files or preferences
 * change, the event loop runs, and batchFinished tells the test how each batch ended. Time is real
 * here: a test waits for an expected batch with WaitUntil, and shows that none came by letting
 * kSettled pass. The uploader makes one batch at its start, so tests let that one finish before
 * they count what a change causes. Table tests build a new fixture, queue and uploader for each
 * row, so no upload carries over.
 */
#include "platform/AutoUploader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/BatchFixture.h"
#include "platform/UploadQueue.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using End = UploadBatchOutcome::End;
using test::BatchFixture;
using test::CannedResponse;
using test::RecordedRequest;
using test::TaggedMail;
using test::WaitUntil;

// The other waits are multiples of this: kSettled is 4 * 300 = 1200 ms, and the pause between
// mails in the burst is 300 / 10 = 30 ms.
constexpr auto kQuiet = 300ms;
// Long enough for any stray batch to have started: several quiet periods.
constexpr auto kSettled = 4 * kQuiet;
// A fixed wall clock for the uploader, so that status lines with a time in them can be compared as
// whole strings.
const QDateTime kNow(QDate(2026, 12, 16), QTime(9, 30, 5));

// Tests with the common setup share one fixture, queue and list of outcomes. The uploader is made
// later, by Start, so that a test can first prepare mail, server answers or preferences.
class AutoUploaderTest : public ::testing::Test {
protected:
    AutoUploaderTest() {
        // The folder has to exist before Start, as some tests start watching before they write any
        // mail.
        std::filesystem::create_directories(fixture_.mailDir_);
        QObject::connect(
            &queue_, &UploadQueue::batchFinished,
            [this](const UploadBatchOutcome& outcome) { outcomes_.push_back(outcome); });
    }

    // The uploader as the client makes it at start, with the preference as stored by then.
    AutoUploader& Start(bool on, std::chrono::milliseconds retry = 1h) {
        // The setter reports an error, so a false result means the value was stored. It is stored
        // before the uploader is made, which then finds it at construction.
        EXPECT_FALSE(fixture_.preferences_.SetBool(kAutoUploadKey, on));
        // The default retry of one hour keeps retries out of a test that does not ask for a
        // shorter time.
        uploader_ = std::make_unique<AutoUploader>(
            queue_, fixture_.preferences_, fixture_.setup_,
            AutoUploadTimings{.quiet = kQuiet, .retry = retry, .now = [] { return kNow; }});
        return *uploader_;
    }
    // Started on, after the batch for the mail that came while nobody watched.
    AutoUploader& StartAndCatchUp() {
        AutoUploader& uploader = Start(true);
        // The first batch finishes even when the folder is empty. After this, outcomes_[0] is that
        // batch and outcomes_[1] the first one the test itself caused.
        EXPECT_TRUE(WaitUntil([&] { return outcomes_.size() == 1; }));
        return uploader;
    }
    // True when no further batch starts for a while.
    bool StaysAt(size_t batches) {
        // qWait keeps the event loop running for 1200 ms, so a stray batch could really start and
        // finish; a plain sleep would hide it.
        QTest::qWait(static_cast<int>(kSettled.count()));
        return outcomes_.size() == batches;
    }
    void Fail(bool fail) {
        fixture_.server_.SetHandler([fail](const RecordedRequest&) {
            return fail ? CannedResponse{.status = "500 Internal Server Error", .body = "down"}
                        : CannedResponse{};
        });
    }
    // Reads through a new Preferences object on the same path, so the answer comes from the file
    // and not from values the fixture's object holds. A key that is absent reads as "off".
    std::string StoredOnDisk(const QString& key) const {
        const Preferences reader(PreferencesFile{fixture_.preferences_.path()});
        return reader.Bool(key, false) ? "on" : "off";
    }

    // Members are destroyed in reverse order, so the uploader goes before the queue and the
    // fixture it was given. Keep it declared after both.
    BatchFixture fixture_;
    UploadQueue queue_;
    std::unique_ptr<AutoUploader> uploader_;
    std::vector<UploadBatchOutcome> outcomes_;
};

TEST_F(AutoUploaderTest, ABurstOfMailLongerThanTheQuietPeriodGivesOneBatch) {
    ASSERT_FALSE(fixture_.preferences_.SetBool(kCsvKey, true));  // side files must not retrigger
    AutoUploader& uploader = StartAndCatchUp();
    QSignalSpy folderChanged(&uploader, &AutoUploader::folderChanged);
    std::vector<std::string> tags;
    for (int k = 0; k < 20; ++k) {
        // Starting at 100 gives each tag three digits, m100 to m119, so order by name is the same
        // as order of writing and the uploaded tags can be compared with this list directly.
        tags.push_back("m" + std::to_string(100 + k));
        fixture_.WriteMail({tags.back()});
        // Each write is seen at once; the burst lasts twice the quiet period.
        QCoreApplication::processEvents();
        // Twenty pauses of 30 ms make 600 ms, while no single gap comes near the 300 ms quiet
        // period. A timer counted from the first mail would therefore expire in mid-burst, and one
        // restarted by each mail would not.
        std::this_thread::sleep_for(kQuiet / 10);
    }
    // The last sleep ran no events. This pass lets anything that fell due in it show before the
    // count is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcomes_.size() == 1) << "a batch started during the burst";

    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 2; }));
    EXPECT_TRUE(StaysAt(2));
    EXPECT_EQ(outcomes_[1].uploaded, 20);
    EXPECT_EQ(fixture_.UploadedTags(), tags);
    EXPECT_TRUE(std::filesystem::exists(fixture_.mailDir_ + "/m100.csv"));
    // Twenty writes end in one signal, and the CSV files the batch puts beside the mails add none.
    EXPECT_EQ(folderChanged.size(), 1);
    EXPECT_EQ(uploader.statusLine(),
              QStringLiteral("Last automatic upload: 2026/12/16 09:30:05: 20 files uploaded"));
    EXPECT_EQ(uploader.toolTip(), QStringLiteral("Vendlore: idle"));
}

TEST_F(AutoUploaderTest, NewOrChangedMailTriggersABatchAndOtherFilesDoNot) {
    const struct {
        const char* name;
        std::function<void(BatchFixture&)> change;
        // Listed with repeats: {"a", "a"} means the same mail went up twice, since its rewritten
        // text differs from what the first batch sent.
        std::vector<std::string> uploaded;  // after the start's batch uploaded a
    } rows[] = {
        {"rewritten in place",
         [](BatchFixture& f) { f.home_.Write("mail/a.txt", TaggedMail("a", "P.S.\n")); },
         {"a", "a"}},
        {"renamed in",
         [](BatchFixture& f) {
             // Written outside the mail folder first, so the folder sees only a finished file
             // arriving by rename and never a write.
             f.home_.Write("b.txt", TaggedMail("b"));
             std::filesystem::rename(f.home_.Path("b.txt"), f.MailPath("b"));
         },
         {"a", "b"}},
        {"not mail",
         [](BatchFixture& f) {
             f.home_.Write("mail/notes.csv", "x\n");
             // A complete mail whose extension differs only in case. The expected list stays at
             // {"a"}, so the match on ".txt" is case-sensitive.
             f.home_.Write("mail/B.TXT", TaggedMail("B"));
         },
         {"a"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchFixture fixture;
        fixture.WriteMail({"a"});
        UploadQueue queue;
        size_t batches = 0;
        QObject::connect(&queue, &UploadQueue::batchFinished, [&] { ++batches; });
        ASSERT_FALSE(fixture.preferences_.SetBool(kAutoUploadKey, true));
        AutoUploader uploader(queue, fixture.preferences_, fixture.setup_,
                              AutoUploadTimings{.quiet = kQuiet});
        ASSERT_TRUE(WaitUntil([&] { return batches == 1; }));

        row.change(fixture);

        // Two uploaded tags mean the change caused a second batch; one tag means only the starting
        // batch ran. In that case the next wait returns at once, and the settling time after it
        // does the real check.
        const size_t expected = row.uploaded.size() > 1 ? 2 : 1;
        EXPECT_EQ(WaitUntil([&] { return batches == expected; }), true);
        QTest::qWait(static_cast<int>(kSettled.count()));
        EXPECT_EQ(batches, expected);
        EXPECT_EQ(fixture.UploadedTags(), row.uploaded);
    }
}

// After a failure the next try comes with the next change of the folder, or after the retry
// time when nothing changes; never sooner.
TEST_F(AutoUploaderTest, AFailedBatchIsTriedAgainAtTheNextChangeOrAfterTheRetryTime) {
    const struct {
        const char* name;
        // The first row's 3 * 1200 = 3600 ms has to stay longer than the 1200 ms "too soon" check
        // below. The second row's hour leaves the folder change as the only thing that can bring
        // the next try.
        std::chrono::milliseconds retry;
        bool change;
    } rows[] = {
        {"nothing changes", 3 * kSettled, false},
        {"the folder changes", 1h, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchFixture fixture;
        fixture.WriteMail({"a"});
        fixture.server_.Respond(
            "/receipts", CannedResponse{.status = "500 Internal Server Error", .body = "down"});
        UploadQueue queue;
        std::vector<End> ends;
        QObject::connect(&queue, &UploadQueue::batchFinished,
                         [&](const UploadBatchOutcome& outcome) { ends.push_back(outcome.end); });
        ASSERT_FALSE(fixture.preferences_.SetBool(kAutoUploadKey, true));
        AutoUploader uploader(
            queue, fixture.preferences_, fixture.setup_,
            AutoUploadTimings{.quiet = kQuiet, .retry = row.retry, .now = [] { return kNow; }});
        // Attached before the event loop runs again, so the signal from the first batch is
        // counted.
        QSignalSpy failed(&uploader, &AutoUploader::failed);
        ASSERT_TRUE(WaitUntil([&] { return ends.size() == 1; }));

        EXPECT_EQ(ends, std::vector<End>{End::Failed});
        const QString reason =
            QStringLiteral("Bad response from server: : 500 Internal Server Error - down");
        EXPECT_EQ(uploader.statusLine(),
                  QStringLiteral("Last automatic upload: 2026/12/16 09:30:05: failed: ") + reason);
        EXPECT_EQ(uploader.toolTip(), QStringLiteral("Vendlore: last upload failed: ") + reason);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Automatic upload failed: ") + reason);
        QTest::qWait(static_cast<int>(kSettled.count()));
        EXPECT_EQ(ends.size(), 1u) << "tried again too soon";

        // The server has to recover before the next try is triggered, or the second batch would
        // fail as well.
        fixture.server_.Respond("/receipts", CannedResponse{});
        if (row.change) {
            fixture.WriteMail({"b"});
        }
        ASSERT_TRUE(WaitUntil([&] { return ends.size() == 2; }));
        EXPECT_EQ(ends[1], End::Done);
        EXPECT_EQ(uploader.toolTip(), QStringLiteral("Vendlore: idle"));
    }
}

// The changes come while the first batch waits for the service: from inside its wait, as they
// would in the running client.
TEST_F(AutoUploaderTest, ChangesDuringABatchGiveExactlyOneMoreBatchAfterIt) {
    fixture_.WriteMail({"a", "b"});
    // Set on the test's thread and read by the server's handler, which blocks and so has to run on
    // another thread. Once true it stays true, so later requests are answered without delay.
    std::atomic<bool> answer{false};
    fixture_.server_.SetHandler([&answer](const RecordedRequest&) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return CannedResponse{};
    });
    AutoUploader& uploader = Start(true);
    std::vector<QString> tips;
    std::vector<int> waiting;  // batches waiting after each quiet period during the first
    QObject::connect(&uploader, &AutoUploader::stateChanged, [&] {
        // stateChanged may come without a new tool tip. Dropping repeats makes the recorded list
        // depend on the texts alone, not on how often the signal is sent.
        if (!tips.empty() && tips.back() == uploader.toolTip()) {
            return;
        }
        tips.push_back(uploader.toolTip());
        // Lets the script below start once, at the first mail of the first batch. The second batch
        // counts "3 of 4" and "4 of 4", so it cannot match.
        if (tips.back() != QStringLiteral("Vendlore: uploading 1 of 2") || !waiting.empty()) {
            return;
        }
        // Two changes a quiet period apart, then the service answers.
        const int step = static_cast<int>(2 * kQuiet.count());
        fixture_.WriteMail({"c"});
        // Each step is 600 ms, twice the quiet period, so the request for c is already queued when
        // the count is taken and d is written, and the one for d has been made by the second
        // count.
        QTimer::singleShot(step, [&, step] {
            waiting.push_back(queue_.waiting());
            fixture_.WriteMail({"d"});
            QTimer::singleShot(step, [&] {
                waiting.push_back(queue_.waiting());
                answer = true;
            });
        });
    });

    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 2; }));
    EXPECT_TRUE(StaysAt(2));
    // The second count is still 1: the request for d joined the one already waiting for c instead
    // of adding another batch.
    EXPECT_EQ(waiting, (std::vector<int>{1, 1}));
    EXPECT_EQ(outcomes_[0].uploaded, 2);
    EXPECT_EQ(outcomes_[1].uploaded, 2);
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The second batch numbers its mails after those already uploaded: with a and b done out of
    // four, c is 3 of 4 and d is 4 of 4.
    EXPECT_EQ(tips,
              (std::vector<QString>{"Vendlore: looking for new mail", "Vendlore: uploading 1 of 2",
                                    "Vendlore: uploading 2 of 2", "Vendlore: idle",
                                    "Vendlore: looking for new mail", "Vendlore: uploading 3 of 4",
                                    "Vendlore: uploading 4 of 4", "Vendlore: idle"}));
}

TEST_F(AutoUploaderTest, TurningOffStoresItStopsWatchingAndDropsTheWaitingBatch) {
    AutoUploader& uploader = StartAndCatchUp();
    ASSERT_TRUE(uploader.watching());
    QSignalSpy enabledChanged(&uploader, &AutoUploader::enabledChanged);
    // A press's long batch runs; the automatic one asked for meanwhile must wait for it.
    fixture_.WriteMail({"a"});
    QObject press;
    UploadBatchSetup slow = fixture_.setup_;
    // Pacing of 2400 ms keeps this batch running far beyond the 300 ms quiet period that follows
    // the write of a, so the automatic request has to arrive while it is busy.
    slow.pacing = 2 * kSettled;
    queue_.Request(&press, {.setup = [&] { return slow; }});  // returns once it is done...
    ASSERT_EQ(outcomes_.size(), 2u);  // ...and the automatic request came during it
    ASSERT_EQ(queue_.waiting(), 1);

    uploader.setEnabled(false);

    // Checked with no event loop pass in between: turning off has to drop the request before it
    // returns, or the next pass could start the batch.
    EXPECT_EQ(queue_.waiting(), 0);
    EXPECT_FALSE(uploader.watching());
    EXPECT_EQ(StoredOnDisk(kAutoUploadKey), "off");
    EXPECT_EQ(enabledChanged.size(), 1);
    EXPECT_EQ(uploader.toolTip(), QStringLiteral("Vendlore: automatic upload is off"));
    fixture_.WriteMail({"b"});
    EXPECT_TRUE(StaysAt(2));
    EXPECT_EQ(fixture_.UploadedTags(), std::vector<std::string>{"a"});

    uploader.uploadNow();  // the tray's "Upload Now" works while off

    // No wait is needed, as uploadNow returns after its batch has finished. The mail b, ignored
    // while off, goes up now.
    EXPECT_EQ(outcomes_.size(), 3u);
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AutoUploaderTest, FollowsTheMailFolderAndCopesWithOneThatIsMissingOrVanishes) {
    const std::string later = fixture_.home_.Path("later");
    // The path is only named here, not created, so the uploader starts with a folder it cannot
    // watch.
    ASSERT_FALSE(
        fixture_.preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + later)));
    AutoUploader& uploader = Start(true, 3 * kSettled);
    const std::string missing = "cannot watch " + later + ": No such file or directory";
    EXPECT_FALSE(uploader.watching());
    EXPECT_EQ(uploader.statusLine().toStdString(), "Not watching: " + missing);
    EXPECT_EQ(uploader.toolTip().toStdString(), "Vendlore: not watching: " + missing);

    // Made and chosen again: watched at once, and its mail goes up.
    fixture_.home_.Write("later/x.txt", TaggedMail("x"));
    // The value is the same as before. Storing it again still has to make the uploader try the
    // folder, and at once: the next line checks without waiting for the 3600 ms retry.
    ASSERT_FALSE(
        fixture_.preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + later)));
    EXPECT_TRUE(uploader.watching());
    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 1; }));
    EXPECT_EQ(fixture_.UploadedTags(), std::vector<std::string>{"x"});

    // Removed: said so; made again: watched after the retry time, without a preference change.
    std::filesystem::remove_all(later);
    ASSERT_TRUE(WaitUntil([&] { return !uploader.watching(); }));
    // Only the end is compared, since the line may begin with the result of the upload that went
    // before.
    EXPECT_TRUE(uploader.statusLine().endsWith(
        QString::fromStdString("Not watching: the folder " + later + " was removed or moved away")))
        << uploader.statusLine().toStdString();
    // Nothing touches the preferences from here on, so only the retry timer can find the folder
    // again.
    fixture_.home_.Write("later/y.txt", TaggedMail("y"));
    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 2; }));
    EXPECT_TRUE(uploader.watching());
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(AutoUploaderTest, ThePreferenceChangedFromOutsideTurnsItOnAndOff) {
    AutoUploader& uploader = Start(false);
    EXPECT_FALSE(uploader.watching());
    EXPECT_TRUE(uploader.statusLine().isEmpty());
    QSignalSpy enabledChanged(&uploader, &AutoUploader::enabledChanged);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // A second object on the same file plays the part of another program. The uploader learns
        // of the change through the event loop, hence the wait below.
        Preferences other(PreferencesFile{fixture_.preferences_.path()});
        ASSERT_FALSE(other.SetBool(kAutoUploadKey, on));

        ASSERT_TRUE(WaitUntil([&] { return uploader.enabled() == on; }));
        EXPECT_EQ(uploader.watching(), on);
    }
    EXPECT_EQ(enabledChanged.size(), 2);
}

}  // namespace
}  // namespace vendlore
