// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/AutoUploader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui_support/ManualClock.h"
#include "gui_support/WaitUntil.h"
#include "services/upload/BatchFixture.h"
#include "services/upload/UploadQueue.h"
#include "support/ClosedPort.h"
#include "support/FileLimitReached.h"
#include "support/TestCertificates.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using End = UploadBatchOutcome::End;
using test::BatchFixture;
using test::CannedResponse;
using test::ManualClock;
using test::OnClock;
using test::RecordedRequest;
using test::TaggedMail;
using test::WaitUntil;

// A mail file its writer keeps open until Close(), written in steps.
class OpenMail {
public:
    // A failed open only records a test failure; fd_ is then negative, so later writes fail their
    // own check and Close() does nothing.
    OpenMail(const std::string& path, const ManualClock& clock)
        : clock_(clock), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
        EXPECT_GE(fd_, 0) << path;
    }
    // Closes on early returns too, so an ASSERT that ends a test midway leaves no descriptor open.
    ~OpenMail() { Close(); }
    // One object owns one descriptor; a copy would close the same number a second time.
    OpenMail(const OpenMail&) = delete;
    OpenMail& operator=(const OpenMail&) = delete;

    // Goes straight to the system call with no buffer in between, so the file holds the bytes when
    // this returns. The time is taken from the manual clock, so a test can subtract it from other
    // manual times. A short write counts as a failure.
    void Write(std::string_view bytes) {
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        lastWrite_ = clock_.Now();
    }
    // May be called repeatedly: the reset to -1 turns the destructor's call after an explicit
    // Close() into a no-op. Without it, a number the process has since reused for another file
    // could be closed.
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ManualClock::TimePoint lastWrite() const { return lastWrite_; }

private:
    // Held by reference, so the clock must outlive the mail; the tests pass the fixture's member
    // clock to a local mail.
    const ManualClock& clock_;
    int fd_;
    ManualClock::TimePoint lastWrite_;
};

// The mail "<tag>.txt" in two parts, cut inside its date line.
std::pair<std::string, std::string> CutInItsDate(const std::string& tag) {
    // "2024-05-0" has nine characters, so the first part ends right after them and the second
    // begins with the last digit of the day. The text must occur in the mail: with no match, npos
    // + 9 wraps around to 8 and the cut lands somewhere unrelated.
    const std::string mail = TaggedMail(tag);
    const size_t cut = mail.find("2024-05-0") + 9;
    return {mail.substr(0, cut), mail.substr(cut)};
}

// Measured on the manual clock: a quiet period passes when a test advances it, not by real
// waiting. The default for Start(), and most advances are multiples of it.
constexpr auto kQuiet = 300ms;
// Long enough for any stray batch to have started: several quiet periods.
constexpr auto kSettled = 4 * kQuiet;
// The wall time from which the expected messages are worked out. A retry of 3 * kSettled is 3.6 s,
// giving 09:30:08.6 and so "09:30"; 15 minutes give "09:45" and one hour "10:30". A value closer
// to the end of a minute would change the short cases.
const QDateTime kNow(QDate(2026, 12, 16), QTime(9, 30, 5));

// Joins a queue, a mail folder with its server, and one uploader on a manual clock. A test
// prepares mail, answers and timings_, calls Start() or StartAndCatchUp(), then moves clock_ and
// reads outcomes_, where each finished batch of queue_ adds one entry, whoever asked for it.
class AutoUploaderTest : public ::testing::Test {
protected:
    AutoUploaderTest() {
        // The folder exists before an uploader starts; tests about a missing folder remove it
        // again or store another path.
        std::filesystem::create_directories(fixture_.mailDir_);
        // Connected before any uploader exists, so the batch at the start is counted as well.
        QObject::connect(
            &queue_, &UploadQueue::batchFinished,
            [this](const UploadBatchOutcome& outcome) { outcomes_.push_back(outcome); });
    }

    // The uploader as the client makes it at start, with the preference as stored by then.
    AutoUploader& Start(bool on, std::chrono::milliseconds retry = 1h,
                        std::chrono::milliseconds quiet = kQuiet) {
        EXPECT_FALSE(fixture_.preferences_.SetBool(kAutoUploadKey, on));
        // quiet and retry are overwritten below, so setting them in timings_ has no effect; pass
        // them as arguments. Other fields, such as unclosed and watch, must be set in timings_
        // before this call.
        AutoUploadTimings timings = OnClock(clock_, timings_);
        timings.quiet = quiet;
        timings.retry = retry;
        // The fixture keeps ownership; the returned reference holds until uploader_ is replaced or
        // the test ends.
        uploader_ = std::make_unique<AutoUploader>(queue_, fixture_.preferences_, fixture_.setup_,
                                                   std::move(timings));
        return *uploader_;
    }
    // Started on, after the batch for the mail that came while nobody watched.
    AutoUploader& StartAndCatchUp(std::chrono::milliseconds quiet = kQuiet) {
        // The hour's retry lies far beyond the clock advances of the tests that use this, so a
        // batch they see comes from a change or a request. They count on from one: the first batch
        // of their own is outcomes_[1].
        AutoUploader& uploader = Start(true, 1h, quiet);
        clock_.Advance(quiet);
        // EXPECT, since gtest's ASSERT macros need a function returning void; a failure here is
        // recorded but the test goes on.
        EXPECT_TRUE(WaitUntil([&] { return outcomes_.size() == 1; }));
        return uploader;
    }
    // True when no further batch has started once several quiet periods have passed.
    bool StaysAt(size_t batches) {
        // Moves the clock by 1200 ms as a side effect, which later time comparisons in the same
        // test include. Only finished batches count, because outcomes_ grows at batchFinished.
        clock_.Advance(kSettled);
        return outcomes_.size() == batches;
    }
    void Fail(bool fail) {
        fixture_.server_.SetHandler([fail](const RecordedRequest&) {
            return fail ? CannedResponse{.status = "500 Internal Server Error", .body = "down"}
                        : CannedResponse{};
        });
    }
    // Reads through a second Preferences object on the same path, so the answer comes from the
    // file and not from what the fixture's object holds in memory. A key with no stored value
    // reads as "off".
    std::string StoredOnDisk(const QString& key) const {
        const Preferences reader(PreferencesFile{fixture_.preferences_.path()});
        return reader.Bool(key, false) ? "on" : "off";
    }

    // The order of the members matters: they are destroyed in reverse, so the uploader goes before
    // the queue, the fixture and the clock it was built on.
    ManualClock clock_;
    BatchFixture fixture_;
    // Apart from clock_: advancing the manual clock leaves this wall time at kNow, which keeps the
    // times in the status lines predictable.
    AutoUploadTimings timings_{.now = [] { return kNow; }};  // Start() sets quiet and retry
    UploadQueue queue_;
    std::unique_ptr<AutoUploader> uploader_;
    std::vector<UploadBatchOutcome> outcomes_;
};

// Twenty mails come 100 ms apart with a quiet period of 1 s, so the burst takes 2 s. A quiet
// period counted from the first mail, and not restarted by each one, would end around the tenth
// and start a batch too early.
TEST_F(AutoUploaderTest, ABurstOfMailLongerThanTheQuietPeriodGivesOneBatch) {
    ASSERT_FALSE(fixture_.preferences_.SetBool(kCsvKey, true));  // side files must not retrigger
    // Longer than elsewhere: a busy machine may pause between two writes, but not this long.
    const std::chrono::milliseconds quiet = 1s;
    AutoUploader& uploader = StartAndCatchUp(quiet);
    // Made after the catch-up batch, so it counts the burst alone: twenty writes are to give one
    // signal.
    QSignalSpy folderChanged(&uploader, &AutoUploader::folderChanged);
    ManualClock::TimePoint lastWrite;
    std::chrono::steady_clock::duration quietFor{};
    // Also connected after the catch-up, so the value comes from the burst's batch: the manual
    // time between the last mail and the start of that batch.
    QObject::connect(&queue_, &UploadQueue::batchStarted,
                     [&] { quietFor = clock_.Now() - lastWrite; });
    std::vector<std::string> tags;
    for (int k = 0; k < 20; ++k) {
        // The numbers run from 100 to 119, all of three digits, so the order of the names and the
        // order of writing are the same and the uploads can be compared with tags directly.
        tags.push_back("m" + std::to_string(100 + k));
        fixture_.WriteMail({tags.back()});
        lastWrite = clock_.Now();
        // Each write is seen at once; the burst lasts twice the quiet period.
        QCoreApplication::processEvents();
        clock_.Advance(quiet / 10);
    }
    // Gives a batch that was wrongly due the chance to show itself before the check. At this point
    // 100 ms have passed since the last mail.
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcomes_.size() == 1) << "a batch started during the burst";

    clock_.Advance(quiet);
    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 2; }));
    // The batch wrote side files such as m100.csv into the watched folder; if they counted as
    // changes, a third batch would show up here.
    EXPECT_TRUE(StaysAt(2));
    EXPECT_GE(quietFor, quiet) << "the batch came before the folder was quiet long enough";
    EXPECT_EQ(outcomes_[1].uploaded, 20);
    EXPECT_EQ(fixture_.UploadedTags(), tags);
    EXPECT_TRUE(std::filesystem::exists(fixture_.mailDir_ + "/m100.csv"));
    EXPECT_EQ(folderChanged.size(), 1);
    EXPECT_EQ(uploader.statusLine(), QString()) << "nothing to report after a success";
    EXPECT_EQ(uploader.toolTip(), QStringLiteral("Vendlore: idle"));
}

TEST_F(AutoUploaderTest, NewOrChangedMailTriggersABatchAndOtherFilesDoNot) {
    // Each row begins with mail a already uploaded, and its list names all uploads by the end. In
    // the first row the added text changes the size of a.txt; the ledger keeps a size for each
    // path, so the same path goes up again and a is listed twice.
    const struct {
        const char* name;
        std::function<void(BatchFixture&)> change;
        std::vector<std::string> uploaded;  // after the start's batch uploaded a
    } rows[] = {
        {"rewritten in place",
         [](BatchFixture& f) { f.home_.Write("mail/a.txt", TaggedMail("a", "P.S.\n")); },
         {"a", "a"}},
        {"renamed in",
         [](BatchFixture& f) {
             // Written outside the mail folder and then moved in, so the folder sees a rename and
             // no write.
             f.home_.Write("b.txt", TaggedMail("b"));
             std::filesystem::rename(f.home_.Path("b.txt"), f.MailPath("b"));
         },
         {"a", "b"}},
        {"not mail",
         [](BatchFixture& f) {
             // Neither file may start a batch: one has another extension, and the other shows that
             // the match on ".txt" is case-sensitive.
             f.home_.Write("mail/notes.csv", "x\n");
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
        ManualClock clock;
        AutoUploader uploader(queue, fixture.preferences_, fixture.setup_,
                              OnClock(clock, {.quiet = kQuiet}));
        clock.Advance(kQuiet);
        ASSERT_TRUE(WaitUntil([&] { return batches == 1; }));

        row.change(fixture);

        // One entry stands for the start's batch alone; two mean that the change gave one more.
        const size_t expected = row.uploaded.size() > 1 ? 2 : 1;
        clock.Advance(kQuiet);
        // For the row without a new batch this holds at once, as the count is already 1; there the
        // longer advance below does the checking.
        EXPECT_EQ(WaitUntil([&] { return batches == expected; }), true);
        clock.Advance(kSettled);
        EXPECT_EQ(batches, expected);
        EXPECT_EQ(fixture.UploadedTags(), row.uploaded);
    }
}

// After a failure the next try comes with the next change of the folder, or after the retry
// time when nothing changes; never sooner.
TEST_F(AutoUploaderTest, AFailedBatchIsTriedAgainAtTheNextChangeOrAfterTheRetryTime) {
    // The first row's retry is 3 * 1200 ms = 3600 ms, short enough to reach by the clock. The
    // second row's hour is out of reach, so its second batch can come only from the change.
    const struct {
        const char* name;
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
        // Set before the uploader exists, so that the start's batch is the one that fails.
        fixture.server_.Respond(
            "/receipts", CannedResponse{.status = "500 Internal Server Error", .body = "down"});
        UploadQueue queue;
        std::vector<End> ends;
        QObject::connect(&queue, &UploadQueue::batchFinished,
                         [&](const UploadBatchOutcome& outcome) { ends.push_back(outcome.end); });
        ASSERT_FALSE(fixture.preferences_.SetBool(kAutoUploadKey, true));
        ManualClock clock;
        AutoUploader uploader(
            queue, fixture.preferences_, fixture.setup_,
            OnClock(clock, {.quiet = kQuiet, .retry = row.retry, .now = [] { return kNow; }}));
        QSignalSpy failed(&uploader, &AutoUploader::failed);
        clock.Advance(kQuiet);
        ASSERT_TRUE(WaitUntil([&] { return ends.size() == 1; }));

        EXPECT_EQ(ends, std::vector<End>{End::Failed});
        const QString reason =
            QStringLiteral("Bad response from server: : 500 Internal Server Error - down");
        const QString line = QStringLiteral(
                                 "The price service refused the upload (status 500). Nothing was "
                                 "lost: 1 mail waits and goes at %1 or at the next new mail.")
                                 .arg(kNow.addMSecs(row.retry.count()).toString("HH:mm"));
        EXPECT_EQ(uploader.statusLine(), line);
        EXPECT_EQ(uploader.statusDetails(), reason);
        EXPECT_EQ(uploader.toolTip(), QStringLiteral("Vendlore: ") + line + "\n" + reason);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].toString(), line);
        // 1200 ms are several quiet periods but less than either retry time, so a failed batch
        // that was retried on the quiet period alone would show here.
        clock.Advance(kSettled);
        EXPECT_EQ(ends.size(), 1u) << "tried again too soon";

        // The service must answer well before the next try is set off, or the second batch would
        // fail too.
        fixture.server_.Respond("/receipts", CannedResponse{});
        if (row.change) {
            fixture.WriteMail({"b"});
        }
        // Up to the change's quiet period, or else up to the retry time.
        clock.Advance(row.change ? kQuiet : row.retry - kSettled);
        ASSERT_TRUE(WaitUntil([&] { return ends.size() == 2; }));
        EXPECT_EQ(ends[1], End::Done);
        EXPECT_EQ(uploader.toolTip(), QStringLiteral("Vendlore: idle"));
    }
}

// The changes come while the first batch waits for the service: from inside its wait, as they
// would in the running client.
TEST_F(AutoUploaderTest, ChangesDuringABatchGiveExactlyOneMoreBatchAfterIt) {
    fixture_.WriteMail({"a", "b"});
    // Atomic, because the server's handler polls it while the test's event loop goes on and sets
    // it.
    std::atomic<bool> answer{false};
    fixture_.server_.SetHandler([&answer](const RecordedRequest&) {
        // The limit is on the real clock, so a test that never sets answer fails after a while and
        // does not hang. Once answer is set, later requests return without waiting.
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
        // stateChanged may come without a new text, so repeats in a row are dropped and tips lists
        // the distinct steps.
        if (!tips.empty() && tips.back() == uploader.toolTip()) {
            return;
        }
        tips.push_back(uploader.toolTip());
        // Runs the script below once, at the first mail of the first batch. The second batch does
        // not match, since its progress reads "3 of 4" and "4 of 4".
        if (tips.back() != QStringLiteral("Vendlore: uploading 1 of 2") || !waiting.empty()) {
            return;
        }
        // A change; once its quiet period has passed (a batch waits), another one; then the
        // service answers after a further two quiet periods.
        fixture_.WriteMail({"c"});
        // Put off to the next turn of the event loop, so the clock is not advanced from within the
        // signal's handler. The first batch is still waiting for its answer when this runs.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(clock_.AdvanceUntil([&] { return queue_.waiting() > 0; }, kQuiet));
            waiting.push_back(queue_.waiting());
            fixture_.WriteMail({"d"});
            // The second change's quiet period passes as well, yet the count stays at 1: its
            // request joins the one already waiting and does not queue another.
            clock_.Advance(2 * kQuiet);
            waiting.push_back(queue_.waiting());
            // Must come last. An earlier answer could let the first batch end before the second
            // change had made its request, and the two changes would no longer fall in one batch.
            answer = true;
        });
    });
    clock_.Advance(kQuiet);  // the start's batch

    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 2; }));
    EXPECT_TRUE(StaysAt(2));
    EXPECT_EQ(waiting, (std::vector<int>{1, 1}));
    EXPECT_EQ(outcomes_[0].uploaded, 2);
    // The second batch sends just c and d, but its progress counts all four mails in the folder,
    // with a and b as done; hence the texts "3 of 4" and "4 of 4" below.
    EXPECT_EQ(outcomes_[1].uploaded, 2);
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"a", "b", "c", "d"}));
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
    // A requester apart from the uploader, so the test can tell the batch of a press from the
    // automatic one.
    QObject press;
    UploadBatchSetup slow = fixture_.setup_;
    slow.pacing = kQuiet;  // the quiet period passes while the press's batch waits to send
    // When the press's batch starts, the clock advance is posted to the event loop and runs during
    // that batch. The quiet period for mail a therefore ends while the queue is busy, and the
    // automatic request has to wait.
    const QMetaObject::Connection pressStarted =
        QObject::connect(&queue_, &UploadQueue::batchStarted,
                         [&] { QTimer::singleShot(0, [&] { clock_.Advance(kQuiet); }); });
    queue_.Request(&press, {.setup = [&] { return slow; }});  // returns once it is done...
    // Otherwise each later batch would advance the clock as well.
    QObject::disconnect(pressStarted);
    ASSERT_EQ(outcomes_.size(), 2u);  // ...and the automatic request came during it
    // Nothing between here and setEnabled(false) may run the event loop: the waiting batch could
    // start, and there would be none left to drop.
    ASSERT_EQ(queue_.waiting(), 1);

    uploader.setEnabled(false);

    EXPECT_EQ(queue_.waiting(), 0);
    EXPECT_FALSE(uploader.watching());
    EXPECT_EQ(StoredOnDisk(kAutoUploadKey), "off");
    EXPECT_EQ(enabledChanged.size(), 1);
    EXPECT_EQ(uploader.toolTip(), QStringLiteral("Vendlore: automatic upload is off"));
    fixture_.WriteMail({"b"});
    EXPECT_TRUE(StaysAt(2));
    // Mail a went up with the press's batch; b was written after the switch and stays behind.
    EXPECT_EQ(fixture_.UploadedTags(), std::vector<std::string>{"a"});

    uploader.uploadNow();  // the tray's "Upload Now" works while off

    // Checked without waiting, because uploadNow() returns once its batch is done.
    EXPECT_EQ(outcomes_.size(), 3u);
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AutoUploaderTest, FollowsTheMailFolderAndCopesWithOneThatIsMissingOrVanishes) {
    const std::string later = fixture_.home_.Path("later");
    ASSERT_FALSE(
        fixture_.preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + later)));
    // The retry of 3.6 s after 09:30:05 still falls in the same minute, hence "09:30" in the text
    // below.
    AutoUploader& uploader = Start(true, 3 * kSettled);
    const std::string missing = "cannot watch " + later + ": No such file or directory";
    const std::string plain = "The DiscardMail folder " + later +
                              " does not exist. Check it on the Settings page; it is looked for "
                              "again at 09:30.";
    EXPECT_FALSE(uploader.watching());
    EXPECT_EQ(uploader.statusLine().toStdString(), plain);
    EXPECT_EQ(uploader.statusDetails().toStdString(), missing);
    EXPECT_EQ(uploader.toolTip().toStdString(), "Vendlore: " + plain + "\n" + missing);

    // Made and chosen again: watched at once, and its mail goes up.
    fixture_.home_.Write("later/x.txt", TaggedMail("x"));
    // Stores the same value as before. Storing it is enough to have the folder looked for again;
    // the clock has not moved, so the retry time has no part in it.
    ASSERT_FALSE(
        fixture_.preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + later)));
    EXPECT_TRUE(uploader.watching());
    clock_.Advance(kQuiet);
    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 1; }));
    EXPECT_EQ(fixture_.UploadedTags(), std::vector<std::string>{"x"});

    // Removed: said so; made again: watched after the retry time, without a preference change.
    std::filesystem::remove_all(later);
    // The removal is noticed through the event loop, not by the manual clock, so it is waited for
    // and no time is advanced.
    ASSERT_TRUE(WaitUntil([&] { return !uploader.watching(); }));
    EXPECT_EQ(uploader.statusLine().toStdString(),
              "The DiscardMail folder " + later +
                  " was removed or moved away. New mail goes up once it is back.");
    fixture_.home_.Write("later/y.txt", TaggedMail("y"));
    // Covers the whole retry time of 3600 ms and then the 300 ms of quiet that mail y needs.
    clock_.Advance(3 * kSettled + kQuiet);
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
        // A separate object on the same file plays the part of another program. The uploader
        // learns of the change from the file, so the result has to be waited for.
        Preferences other(PreferencesFile{fixture_.preferences_.path()});
        ASSERT_FALSE(other.SetBool(kAutoUploadKey, on));

        ASSERT_TRUE(WaitUntil([&] { return uploader.enabled() == on; }));
        EXPECT_EQ(uploader.watching(), on);
    }
    // One signal for each switch, on and off; the start with the preference off gave none that the
    // spy could see.
    EXPECT_EQ(enabledChanged.size(), 2);
}

// At one mail a second a batch over a large folder takes hours: one that fails (or is cut
// short) after some uploads must not send those again.
TEST_F(AutoUploaderTest, AFailedBatchKeepsWhatWentUpSoTheNextSendsOnlyTheRest) {
    fixture_.WriteMail({"a", "b", "c"});
    std::atomic<bool> refuseC{true};
    // Refuses mail c alone, so the batch fails after a and b have gone up.
    fixture_.server_.SetHandler([&refuseC](const RecordedRequest& request) {
        return test::MailTag(request) == "c" && refuseC
                   ? CannedResponse{.status = "500 Internal Server Error"}
                   : CannedResponse{};
    });
    Start(true);
    clock_.Advance(kQuiet);
    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 1; }));
    EXPECT_EQ(outcomes_[0].end, End::Failed);
    // Read from the file by a fresh object: the two finished mails are on disk although their
    // batch failed, and c is absent.
    const Preferences reader(PreferencesFile{fixture_.preferences_.path()});
    EXPECT_EQ(ReadLedger(reader.String(kLedgerKey).toStdString()),
              (Ledger{{fixture_.MailPath("a"), fixture_.MailSize("a")},
                      {fixture_.MailPath("b"), fixture_.MailSize("b")}}));

    refuseC = false;
    fixture_.WriteMail({"d"});
    clock_.Advance(kQuiet);

    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 2; }));
    // c is listed twice because refused requests count here too: once refused, once accepted. a
    // and b appear once, as the ledger kept them out of the second batch.
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"a", "b", "c", "c", "d"}));
}

// A writer that pauses longer than the quiet period inside a receipt: nothing goes up before it
// closes the mail, and then the whole mail once.
TEST_F(AutoUploaderTest, AMailIsUploadedOnlyOnceItsWriterClosedIt) {
    StartAndCatchUp();
    const auto [head, tail] = CutInItsDate("m");
    OpenMail mail(fixture_.MailPath("m"), clock_);
    mail.Write(head);
    // The pause of 1200 ms is four quiet periods, so a quiet folder alone does not set off the
    // upload while the file is open.
    EXPECT_TRUE(StaysAt(1)) << "uploaded while its writer paused";
    mail.Write(tail);
    EXPECT_TRUE(StaysAt(1)) << "uploaded before its writer closed it";
    // Taken before Close(), which is exact enough: the manual clock moves only when it is
    // advanced.
    const ManualClock::TimePoint closed = clock_.Now();
    ManualClock::TimePoint started;
    QObject::connect(&queue_, &UploadQueue::batchStarted, [&] { started = clock_.Now(); });

    mail.Close();
    clock_.Advance(kQuiet);

    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 2; }));
    EXPECT_TRUE(StaysAt(2));
    EXPECT_GE(started - closed, kQuiet) << "the quiet period starts again at the close";
    const std::vector<RecordedRequest> requests = fixture_.server_.Requests();
    // The only request so far, since the folder was empty when the first batch ran.
    ASSERT_EQ(requests.size(), 1u);
    // The date lies across the cut, so it is whole only if both parts were read together.
    EXPECT_NE(requests[0].body.find("\"date\": \"2024-05-06\""), std::string::npos);
    EXPECT_EQ(ReadLedger(fixture_.StoredLedger()).count(fixture_.MailPath("m")), 1u);
}

// "Upload Now" does not wait for the writer, but the batch passes its mail over.
TEST_F(AutoUploaderTest, ABatchPassesOverAMailThatIsBeingWritten) {
    AutoUploader& uploader = StartAndCatchUp();
    fixture_.WriteMail({"done"});
    OpenMail mail(fixture_.MailPath("m"), clock_);
    mail.Write(CutInItsDate("m").first);
    // The kernel queued the events during the writes; the event loop reads them at once.
    QCoreApplication::processEvents();

    // Runs the batch to its end before it returns, while m is still open with half a date in it.
    uploader.uploadNow();

    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_EQ(fixture_.UploadedTags(), std::vector<std::string>{"done"});
    // The half-written mail must stay out of the ledger: it then still counts as new and goes up
    // after the close.
    EXPECT_EQ(ReadLedger(fixture_.StoredLedger()).count(fixture_.MailPath("m")), 0u);
    mail.Write(CutInItsDate("m").second);
    mail.Close();
    clock_.Advance(kQuiet);
    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 3; }));
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"done", "m"}));
}

// A writer that never closes its file holds automatic upload back for a while, not for good.
TEST_F(AutoUploaderTest, AMailNeverClosedGoesUpOnceItsWriterIsSilentLongEnough) {
    // Has to be set before Start(), which takes its timings from here. Three quiet periods are 900
    // ms, so the ordinary quiet period ends well before this limit.
    timings_.unclosed = 3 * kQuiet;
    StartAndCatchUp();
    // Stays open until the test returns, so no close can be what sets the upload off.
    OpenMail mail(fixture_.MailPath("m"), clock_);
    mail.Write(TaggedMail("m"));
    ManualClock::TimePoint started;
    QObject::connect(&queue_, &UploadQueue::batchStarted, [&] { started = clock_.Now(); });

    // Nothing has moved the clock since the write, so this is exactly the silence allowed, counted
    // from the last write.
    clock_.Advance(timings_.unclosed);
    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 2; }));

    EXPECT_GE(started - mail.lastWrite(), timings_.unclosed);
    EXPECT_EQ(fixture_.UploadedTags(), std::vector<std::string>{"m"});
}

TEST_F(AutoUploaderTest, AMailFolderMadeAgainIsWatchedAndItsMailUploadedAtOnce) {
    AutoUploader& uploader = StartAndCatchUp();  // the retry is an hour away
    std::filesystem::remove_all(fixture_.mailDir_);
    ASSERT_TRUE(WaitUntil([&] { return !uploader.watching(); }));
    ASSERT_TRUE(uploader.statusLine().contains(QStringLiteral("was removed or moved away")));

    // Puts the folder back together with a mail in it. The mail may have been there before the new
    // watch was, so it must be found by looking and not only by an event.
    fixture_.WriteMail({"y"});

    ASSERT_TRUE(clock_.AdvanceUntil([&] { return outcomes_.size() == 2; }, kQuiet));
    EXPECT_TRUE(uploader.watching());
    EXPECT_EQ(fixture_.UploadedTags(), std::vector<std::string>{"y"});
    EXPECT_EQ(uploader.statusLine(), QString());
    // A second mail shows that the new folder itself is being watched, and that y was not just
    // picked up by a single look.
    fixture_.WriteMail({"z"});
    clock_.Advance(kQuiet);
    ASSERT_TRUE(WaitUntil([&] { return outcomes_.size() == 3; }));
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"y", "z"}));
}

TEST_F(AutoUploaderTest, WhereTheSystemRefusesAWatchTheFolderIsReadInTurn) {
    std::filesystem::remove_all(fixture_.mailDir_);
    // The function that opens inotify is replaced by one that acts as if the limit on open files
    // were reached, so the folder's listing is read every 300 / 3 = 100 ms instead.
    timings_.watch = {.pollInterval = kQuiet / 3, .openInotify = test::InotifyAtTheFileLimit};
    Start(true);
    EXPECT_FALSE(uploader_->watching());

    // The listing is read on the wall clock; the quiet period follows on the manual one.
    fixture_.WriteMail({"x"});
    // The clock is advanced in steps until the batch is done. A single advance could pass before a
    // reading of the listing has found x, and nothing would then end the quiet period that
    // follows. After that, watching() is true for a folder that is read in turn as well.
    ASSERT_TRUE(clock_.AdvanceUntil([&] { return outcomes_.size() == 1; }, kQuiet));
    EXPECT_TRUE(uploader_->watching());
    fixture_.WriteMail({"y"});
    ASSERT_TRUE(clock_.AdvanceUntil([&] { return outcomes_.size() == 2; }, kQuiet));

    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"x", "y"}));
}

// The service says when to come back; a change of the folder meanwhile does not bring the next
// try forward.
TEST_F(AutoUploaderTest, WaitsAsLongAsTheServiceAsksBeforeTheNextTry) {
    // The date form of Retry-After is in GMT with English names, so the time is converted to UTC
    // and written in the C locale, whatever the machine is set to.
    const QString inThreeSeconds = QLocale::c().toString(
        kNow.toUTC().addSecs(3), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // Three seconds after 09:30:05 is still "09:30". 999999 seconds are more than eleven days, but
    // the wait is cut to 24 hours; as that falls on another day, the text carries the date. With
    // status 500 the header is ignored and the usual retry of one hour applies.
    const struct {
        const char* name;
        std::string status;
        std::string retryAfter;
        std::chrono::seconds wait;  // zero: none
        const char* line;
    } rows[] = {
        {"503, seconds", "503 Service Unavailable", "3", 3s,
         "The price service is busy and asked to wait. Nothing was lost: 1 mail waits and goes "
         "at 09:30, as the service asked."},
        {"429, a date", "429 Too Many Requests", inThreeSeconds.toStdString(), 3s,
         "The price service is busy and asked to wait. Nothing was lost: 1 mail waits and goes "
         "at 09:30, as the service asked."},
        {"longer than a day", "503 Service Unavailable", "999999", 24h,
         "The price service is busy and asked to wait. Nothing was lost: 1 mail waits and goes "
         "at 2026/12/17 09:30, as the service asked."},
        {"another status", "500 Internal Server Error", "3", 0s,
         "The price service refused the upload (status 500). Nothing was lost: 1 mail waits "
         "and goes at 10:30 or at the next new mail."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchFixture fixture;
        fixture.WriteMail({"a"});
        std::atomic<bool> refuse{true};
        fixture.server_.SetHandler([&](const RecordedRequest&) {
            // exchange() reads and clears the flag in one step: the first request is refused and
            // the later ones are accepted.
            if (!refuse.exchange(false)) {
                return CannedResponse{};
            }
            return CannedResponse{.status = row.status,
                                  .headers = {{"Retry-After", row.retryAfter}}};
        });
        UploadQueue queue;
        ManualClock clock;
        std::vector<ManualClock::TimePoint> starts;
        QObject::connect(&queue, &UploadQueue::batchStarted,
                         [&] { starts.push_back(clock.Now()); });
        ManualClock::TimePoint refused;  // the manual clock stands still during a batch
        QObject::connect(&queue, &UploadQueue::batchFinished, [&] {
            // Keeps the time of the first batch's end alone; the second batch must not overwrite
            // it.
            if (starts.size() == 1) {
                refused = clock.Now();
            }
        });
        ASSERT_FALSE(fixture.preferences_.SetBool(kAutoUploadKey, true));
        AutoUploader uploader(
            queue, fixture.preferences_, fixture.setup_,
            OnClock(clock, {.quiet = kQuiet, .retry = 1h, .now = [] { return kNow; }}));
        clock.Advance(kQuiet);
        // Both parts are needed: refuse is cleared when the request arrives, before the batch has
        // dealt with the answer.
        ASSERT_TRUE(WaitUntil([&] { return !refuse && !queue.busy(); }));
        EXPECT_EQ(uploader.statusLine(), QString::fromLatin1(row.line));

        fixture.WriteMail({"b"});

        // Taken by the 24-hour row alone. Its wait is not sat out: the test checks that the change
        // of the folder starts nothing, then asks by hand.
        if (row.wait > 1h) {
            clock.Advance(kSettled);
            EXPECT_EQ(starts.size(), 1u) << "tried again before the time";
            uploader.uploadNow();  // the user asks: no wait holds it
            EXPECT_EQ(starts.size(), 2u);
        } else {
            ASSERT_TRUE(
                clock.AdvanceUntil([&] { return starts.size() == 2 && !queue.busy(); }, kQuiet));
            // The steps are 300 ms long, so a wait of 3 s takes about ten of them. For the row
            // without a wait this holds trivially, and the new mail brings the try after its quiet
            // period.
            EXPECT_GE(starts[1] - refused, row.wait);
        }
        // Mail a is there twice, first refused and then accepted together with b.
        EXPECT_EQ(fixture.UploadedTags(), (std::vector<std::string>{"a", "a", "b"}));
        EXPECT_EQ(uploader.statusLine(), QString());
    }
}

// What failed, what was kept and when it goes, with the technical cause apart: against a port
// where nothing listens, a server whose certificate is not trusted, and no folder at all.
TEST_F(AutoUploaderTest, AFailureIsToldInPlainWordsWithItsCauseApart) {
    // The first row's lambda refers to this object, so it has to stay in scope for the whole loop.
    const test::ClosedPort closed;
    const struct {
        const char* name;
        std::function<void(BatchFixture&)> arrange;
        const char* line;
        const char* cause;  // a part of it
    } rows[] = {
        {"unreachable",
         [&closed](BatchFixture& f) {
             f.setup_.upload.endpoint =
                 "https://127.0.0.1:" + std::to_string(closed.port()) + "/receipts";
         },
         "Could not reach the price service. Nothing was lost: 2 mails wait and go at 09:45 or "
         "at the next new mail.",
         "API error: file://"},
        {"untrusted certificate",
         [](BatchFixture& f) {
             // The client trusts the bundle of a different authority, so the check of the server's
             // certificate fails before any mail is sent.
             f.setup_.upload.http.caBundle = test::TestCertificates::Shared().otherCaBundlePath();
         },
         "Could not connect securely to the price service: its certificate was not accepted. "
         "Nothing was lost: 2 mails wait and go at 09:45 or at the next new mail.",
         "API error: file://"},
        {"no folder stored",
         [](BatchFixture& f) { ASSERT_FALSE(f.preferences_.Remove(kMailDirKey)); },
         "The DiscardMail folder is not set. Set it on the Settings page first.",
         "Set it on the Settings page first."},  // nothing technical lies behind it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchFixture fixture;
        fixture.WriteMail({"a", "b"});
        // Comes before the uploader is made, so that it starts with the altered setup or
        // preference.
        row.arrange(fixture);
        UploadQueue queue;
        ASSERT_FALSE(fixture.preferences_.SetBool(kAutoUploadKey, true));
        ManualClock clock;
        AutoUploader uploader(
            queue, fixture.preferences_, fixture.setup_,
            OnClock(clock, {.quiet = kQuiet, .retry = 15min, .now = [] { return kNow; }}));
        QSignalSpy failed(&uploader, &AutoUploader::failed);

        // The manual clock has not been advanced, so the start's own batch is not due yet and the
        // one failure counted below is from this call.
        uploader.uploadNow();

        EXPECT_TRUE(uploader.troubled());
        EXPECT_EQ(uploader.statusLine(), QString::fromLatin1(row.line));
        EXPECT_TRUE(uploader.statusDetails().contains(QString::fromLatin1(row.cause)))
            << uploader.statusDetails().toStdString();
        EXPECT_TRUE(uploader.toolTip().startsWith(QStringLiteral("Vendlore: ") + row.line))
            << uploader.toolTip().toStdString();
        EXPECT_TRUE(uploader.toolTip().endsWith(uploader.statusDetails()));
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].toString(), QString::fromLatin1(row.line));
        // Empty because no request reached the server in any row, not even a refused one.
        EXPECT_TRUE(fixture.UploadedTags().empty());
    }
}

// Batch after batch failing alike would notify every fifteen minutes: once is enough, until the
// failure changes or a batch of either kind succeeds.
TEST_F(AutoUploaderTest, AFailureIsSignalledOnceUntilItChangesOrABatchSucceeds) {
    fixture_.WriteMail({"a"});
    // The clock stands still throughout this test, so no automatic batch mixes in: each batch
    // comes from uploadNow() or from the press.
    AutoUploader& uploader = Start(true);
    QSignalSpy failed(&uploader, &AutoUploader::failed);
    const auto answer = [this](const char* status) {
        fixture_.server_.Respond("/receipts", CannedResponse{.status = status});
    };

    answer("500 Internal Server Error");
    uploader.uploadNow();
    uploader.uploadNow();
    EXPECT_EQ(failed.size(), 1) << "the same failure twice";
    answer("429 Too Many Requests");
    uploader.uploadNow();
    EXPECT_EQ(failed.size(), 2) << "another failure";
    EXPECT_TRUE(uploader.troubled());

    answer("200 OK");
    QObject press;
    // Asked of the queue directly, not through the uploader, which must therefore take note of
    // other requesters' batches too.
    queue_.Request(&press, {.setup = [this] { return fixture_.setup_; }});
    EXPECT_EQ(outcomes_.back().end, End::Done);
    EXPECT_FALSE(uploader.troubled()) << "a pressed batch's success ends the failure shown";
    EXPECT_EQ(uploader.statusLine(), QString());

    // Mail a has gone up by now; without a new mail the next batch would have nothing to send and
    // could not fail.
    fixture_.WriteMail({"b"});
    // The same status as in the last failure before the success, so a third signal shows that the
    // success made the uploader forget it.
    answer("429 Too Many Requests");
    uploader.uploadNow();
    EXPECT_EQ(failed.size(), 3) << "the first failure after a success";
}

}  // namespace
}  // namespace vendlore
