// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/UploadBatch.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/upload/BatchFixture.h"
#include "support/ClosedPort.h"
#include "support/TestCertificates.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using End = UploadBatchOutcome::End;
using Stage = UploadBatchOutcome::Stage;
using test::BatchFixture;
using test::CannedResponse;
using test::MailTag;
using test::RecordedRequest;
using test::TaggedMail;

// The ledger as the store holds it on disk, as tags of the fixture's mails.
std::vector<std::string> StoredTags(const BatchFixture& fixture) {
    // A second store object on the same path, so a value that fixture.preferences_ held only in
    // memory would not show up here.
    const Preferences reader(PreferencesFile{fixture.preferences_.path()});
    std::vector<std::string> tags;
    for (const auto& [path, size] : ReadLedger(reader.String(kLedgerKey).toStdString())) {
        // Dropping four characters removes ".txt", so "a.txt" gives "a". This relies on the ledger
        // holding only mail paths.
        const std::string name = std::filesystem::path(path).filename().string();
        // Gives "a=size" when the stored size equals that of the generated mail, and "a=other"
        // when it does not.
        tags.push_back(
            name.substr(0, name.size() - 4) + "=" +
            (size == fixture.MailSize(name.substr(0, name.size() - 4)) ? "size" : "other"));
    }
    return tags;
}

// One row: the ledger and the refusal arranged beforehand, then what the batch must report, send
// and store. The mails are the same a, b and c in each row.
struct BatchCase {
    const char* name;
    std::map<std::string, int64_t> ledgerDelta;  // tag -> size stored before, -1 for the true one
    const char* failTag;                         // the server refuses this mail's upload
    End end;
    Stage stage;
    std::vector<std::string> uploaded;
    std::vector<std::string> statuses;
    // Counts accepted uploads only. With a skipped and c refused, b alone counts, which leaves
    // {1}.
    std::vector<int> progress;
    std::vector<std::string> places;      // "place/mail files" before each upload
    std::vector<std::string> storedTags;  // the ledger afterwards (tags), when it was stored
};

// No row sets ledgerWrites, so this covers the default mode. The last row shows its rule: the
// server accepted b, yet the ledger stays as it was because c failed afterwards.
TEST(UploadBatchTest, UploadsSkipsAndStoresTheLedgerOnlyAfterSuccess) {
    const std::vector<BatchCase> cases = {
        {"all new",
         {},
         nullptr,
         End::Done,
         Stage::Store,
         {"a", "b", "c"},
         {"Uploading: a.txt", "Uploading: b.txt", "Uploading: c.txt"},
         {1, 2, 3},
         {"1/3", "2/3", "3/3"},
         {"a", "b", "c"}},
        {"unchanged skipped, changed size uploaded",
         {{"a", -1}, {"b", 1}},
         nullptr,
         End::Done,
         Stage::Store,
         {"b", "c"},
         {"Skipping: a.txt", "Uploading: b.txt", "Uploading: c.txt"},
         {1, 2},
         {"2/3", "3/3"},
         {"a", "b", "c"}},
        {"a failure stops the batch and keeps the stored ledger",
         {{"a", -1}},
         "c",
         End::Failed,
         Stage::Upload,
         {"b", "c"},
         {"Skipping: a.txt", "Uploading: b.txt", "Uploading: c.txt"},
         {1},
         {"2/3", "3/3"},
         {"a"}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        BatchFixture fixture;  // each case on a fresh folder, store and server
        fixture.WriteMail({"a", "b", "c"});
        fixture.home_.Write("mail/notes.md", TaggedMail("z"));  // not mail: never uploaded
        Ledger before;
        for (const auto& [tag, size] : c.ledgerDelta) {
            // A stored size of -1 becomes the true size, so that mail counts as unchanged and is
            // skipped. The size 1 given for b does not match its mail, so b is uploaded although
            // its path is already in the ledger.
            before[fixture.MailPath(tag)] = size < 0 ? fixture.MailSize(tag) : size;
        }
        ASSERT_FALSE(fixture.preferences_.SetString(kLedgerKey,
                                                    QString::fromStdString(EncodeLedger(before))));
        // A std::string must not be built from a null pointer, so rows without a refusal need the
        // fallback.
        const std::string failTag = c.failTag != nullptr ? c.failTag : "";
        fixture.server_.SetHandler([failTag](const RecordedRequest& request) {
            return MailTag(request) == failTag ? CannedResponse{.status = "500 Internal Error"}
                                               : CannedResponse{};
        });
        int maximum = 0;
        // Both extra callbacks are set before the batch receives events_, so they take effect
        // whether the batch copies the struct or refers to it.
        fixture.events_.started = [&maximum](int value) { maximum = value; };
        std::vector<std::string> places;
        // The place counts skipped mails as well: with a skipped, the first upload is b at "2/3".
        // The total leaves out notes.md, unlike the maximum given to `started`.
        fixture.events_.uploading = [&places](int place, int mailFiles) {
            places.push_back(std::to_string(place) + "/" + std::to_string(mailFiles));
        };

        UploadBatch batch(fixture.setup_, fixture.events_);
        const UploadBatchOutcome outcome = batch.Run();

        EXPECT_EQ(outcome.end, c.end) << outcome.message;
        EXPECT_EQ(outcome.stage, c.stage);
        // Three mails plus notes.md make 4, although at most 3 files can be uploaded.
        EXPECT_EQ(maximum, 4);  // every entry of the folder
        EXPECT_EQ(fixture.UploadedTags(), c.uploaded);
        EXPECT_EQ(fixture.statuses_, c.statuses);
        EXPECT_EQ(fixture.progress_, c.progress);
        EXPECT_EQ(places, c.places);
        EXPECT_EQ(outcome.error.has_value(), c.end == End::Failed);
        Ledger expected;
        for (const std::string& tag : c.storedTags) {
            expected[fixture.MailPath(tag)] = fixture.MailSize(tag);
        }
        // After a failure the ledger must equal the one stored beforehand, entry for entry,
        // including any size that was wrong on purpose.
        if (c.end == End::Failed) {
            expected = before;
        }
        EXPECT_EQ(ReadLedger(fixture.StoredLedger()), expected);
    }
}

TEST(UploadBatchTest, AFolderThatCannotBeReadFailsBeforeAnyUpload) {
    // WriteMail is not called here, and it is what brings the folder into being, so the stored
    // address points at nothing.
    BatchFixture fixture;
    const UploadBatchOutcome outcome =
        UploadBatch(fixture.setup_, fixture.events_).Run();  // "mail" is absent
    EXPECT_EQ(outcome.end, End::Failed);
    EXPECT_EQ(outcome.stage, Stage::Setup);
    EXPECT_EQ(outcome.message, "Could not read the DiscardMail folder file://" + fixture.mailDir_ +
                                   ". Check it on the Settings page.");
    EXPECT_EQ(outcome.trouble, UploadTrouble::FolderUnreadable);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_TRUE(fixture.server_.Requests().empty());
}

// Aborted while pausing before a mail file, and while its upload waits on a silent server.
TEST(UploadBatchTest, AbortEndsTheBatchWithoutStoringOrReporting) {
    struct AbortCase {
        const char* name;
        std::chrono::milliseconds pacing;
        bool silentServer;
    };
    // A 60 s pause far outlasts the abort at 100 ms, so the first row ends before any request. In
    // the second row there is no pause and the server stays silent, so exactly one request is
    // recorded, and the abort comes well before the fixture's 20 s timeout.
    for (const AbortCase& c :
         {AbortCase{"pausing", 60s, false}, AbortCase{"uploading", 0ms, true}}) {
        SCOPED_TRACE(c.name);
        BatchFixture fixture;
        fixture.WriteMail({"a", "b"});
        fixture.setup_.pacing = c.pacing;
        fixture.server_.Respond("/receipts", CannedResponse{.neverAnswer = c.silentServer});
        UploadBatch batch(fixture.setup_, fixture.events_);
        // Armed before Run because Run blocks this thread. The timer can fire only because Run
        // keeps processing Qt events while it waits.
        QTimer::singleShot(100ms, [&batch] { batch.Abort(); });

        const UploadBatchOutcome outcome = batch.Run();

        EXPECT_EQ(outcome.end, End::Aborted);
        EXPECT_EQ(fixture.server_.Requests().size(), c.silentServer ? 1u : 0u);
        EXPECT_TRUE(fixture.progress_.empty());
        EXPECT_EQ(fixture.StoredLedger(), "");
    }
}

// An automatic batch over a long folder may end at any file (a failure, the client quitting):
// what the service took by then stays taken, and the next batch sends only the rest.
TEST(UploadBatchTest, EachFileStoresWhatTheServiceTookAtOnceSoTheNextBatchSendsTheRest) {
    struct EndCase {
        const char* name;
        // The server's reply to mail c, the third one sent, until `healthy` is set.
        CannedResponse atThird;
        bool abortAtThird;
        End end;
    };
    for (const EndCase& c :
         {EndCase{"the third is refused", {.status = "500 Internal Error"}, false, End::Failed},
          EndCase{
              "the client quits during the third", {.neverAnswer = true}, true, End::Aborted}}) {
        SCOPED_TRACE(c.name);
        BatchFixture fixture;
        fixture.WriteMail({"a", "b", "c", "d"});
        fixture.setup_.ledgerWrites = LedgerWrites::EachFile;
        // Atomic because the server's handler reads it while the test thread sets it.
        std::atomic<bool> healthy{false};
        fixture.server_.SetHandler([&healthy, &c](const RecordedRequest& request) {
            return MailTag(request) == "c" && !healthy ? c.atThird : CannedResponse{};
        });
        UploadBatch batch(fixture.setup_, fixture.events_);
        QTimer abortAtThird;
        QObject::connect(&abortAtThird, &QTimer::timeout, [&] {
            // The server records a request before answering it, so three requests mean that c has
            // been sent and is still waiting. Checking every 5 ms catches that moment without
            // guessing how long a and b take.
            if (fixture.server_.Requests().size() == 3) {
                batch.Abort();
            }
        });
        // Only the silent row needs the timer; in the other one the refusal itself ends the batch.
        if (c.abortAtThird) {
            abortAtThird.start(5);
        }

        EXPECT_EQ(batch.Run().end, c.end);

        // c is listed because it reached the server, though it was not accepted; d was never sent.
        EXPECT_EQ(fixture.UploadedTags(), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(StoredTags(fixture), (std::vector<std::string>{"a=size", "b=size"}));
        // From here on c is accepted. If the timer is still ticking, its Abort goes to the
        // finished `batch`, not to `next`.
        healthy = true;
        UploadBatch next(fixture.setup_, fixture.events_);
        EXPECT_EQ(next.Run().end, End::Done);
        // c appears twice, once for the attempt that failed and once for the one that was
        // accepted, while a and b are not sent again.
        EXPECT_EQ(fixture.UploadedTags(), (std::vector<std::string>{"a", "b", "c", "c", "d"}));
        EXPECT_EQ(StoredTags(fixture),
                  (std::vector<std::string>{"a=size", "b=size", "c=size", "d=size"}));
    }
}

// What went up may be half the old file and half the new one: the next batch sends it again.
TEST(UploadBatchTest, EachFileLeavesOutAFileThatChangedDuringItsOwnUpload) {
    // The first change shows in the file's size, the second only in its modification time, so
    // comparing sizes alone would miss the second.
    const struct {
        const char* name;
        std::function<void(const std::string& path)> change;
    } rows[] = {
        {"appended to",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "P.S.\n"; }},
        {"rewritten at the same size",
         [](const std::string& path) {
             // Opening with in and out does not truncate, so "Y" replaces the first byte and the
             // length stays the same. The time is then moved 10 s past the old one, so that the
             // change shows even where the file system keeps coarse timestamps.
             const std::filesystem::file_time_type before = std::filesystem::last_write_time(path);
             std::ofstream(path, std::ios::in | std::ios::out) << "Y";
             std::filesystem::last_write_time(path, before + std::chrono::seconds(10));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchFixture fixture;
        fixture.WriteMail({"a", "b", "c"});
        fixture.setup_.ledgerWrites = LedgerWrites::EachFile;
        std::atomic<bool> changeB{true};
        const std::string b = fixture.MailPath("b");
        fixture.server_.SetHandler([&](const RecordedRequest& request) {
            // exchange(false) returns true only once, so b changes during its first upload and is
            // left alone when the second batch sends it.
            if (MailTag(request) == "b" && changeB.exchange(false)) {
                row.change(b);  // before the answer: the writer came back meanwhile
            }
            return CannedResponse{};
        });

        // Leaving b out of the ledger is not a failure: the batch goes on to c and ends as Done.
        EXPECT_EQ(UploadBatch(fixture.setup_, fixture.events_).Run().end, End::Done);

        EXPECT_EQ(StoredTags(fixture), (std::vector<std::string>{"a=size", "c=size"}));
        EXPECT_EQ(UploadBatch(fixture.setup_, fixture.events_).Run().end, End::Done);
        // The second batch finds a and c in the ledger and sends b alone.
        EXPECT_EQ(fixture.UploadedTags(), (std::vector<std::string>{"a", "b", "c", "b"}));
        // Only the presence of the path is checked, because the appended file no longer has the
        // size MailSize gives and StoredTags would report "b=other".
        EXPECT_EQ(ReadLedger(fixture.StoredLedger()).count(b), 1u);
    }
}

// Each kind of failure is told apart, so that it can be named in plain words: by the real
// loopback server, a closed port, an untrusted certificate and real files.
TEST(UploadBatchTest, AFailureSaysWhatKindOfTroubleItWas) {
    // Each row spoils one thing in an otherwise working setup. In the unreadable mail row, 0.txt
    // is a directory: its name passes for a mail, but it cannot be read as a file.
    const struct {
        const char* name;
        std::function<void(BatchFixture&)> arrange;
        UploadTrouble trouble;
    } rows[] = {
        {"no folder stored",
         [](BatchFixture& f) { ASSERT_FALSE(f.preferences_.Remove(kMailDirKey)); },
         UploadTrouble::FolderNotSet},
        {"folder missing", [](BatchFixture& f) { std::filesystem::remove_all(f.mailDir_); },
         UploadTrouble::FolderUnreadable},
        {"a mail that cannot be read",
         [](BatchFixture& f) { std::filesystem::create_directory(f.mailDir_ + "/0.txt"); },
         UploadTrouble::MailUnreadable},
        {"a CSV file that cannot be written",
         [](BatchFixture& f) {
             f.setup_.csv = true;
             // A directory already holds the name a.csv, so the CSV file belonging to a.txt cannot
             // be opened for writing.
             std::filesystem::create_directory(f.mailDir_ + "/a.csv");
         },
         UploadTrouble::SideFile},
        {"nothing listens",
         [](BatchFixture& f) {
             // Static, so the port stays bound after the lambda returns; a local object would
             // release it before the batch tries to connect.
             static const test::ClosedPort closed;
             f.setup_.upload.endpoint =
                 "https://127.0.0.1:" + std::to_string(closed.port()) + "/receipts";
         },
         UploadTrouble::Unreachable},
        {"an untrusted certificate",
         [](BatchFixture& f) {
             // The server keeps its own certificate; only the authorities the client accepts are
             // swapped, so the connection fails on trust.
             f.setup_.upload.http.caBundle = test::TestCertificates::Shared().otherCaBundlePath();
         },
         UploadTrouble::Certificate},
        {"no answer in time",
         [](BatchFixture& f) {
             f.server_.Respond("/receipts", CannedResponse{.neverAnswer = true});
             // Much shorter than the fixture's 20 s, so the row ends quickly, yet it still runs
             // out inside the batch's own wait.
             f.setup_.upload.http.timeout = 300ms;
         },
         UploadTrouble::TimedOut},
        {"refused",
         [](BatchFixture& f) {
             f.server_.Respond("/receipts", CannedResponse{.status = "500 Internal Server Error"});
         },
         UploadTrouble::Refused},
        {"too many requests",
         [](BatchFixture& f) {
             // 429 and 503 both count as Busy, whereas the 500 above counts as Refused.
             f.server_.Respond("/receipts", CannedResponse{.status = "429 Too Many Requests"});
         },
         UploadTrouble::Busy},
        {"unavailable",
         [](BatchFixture& f) {
             f.server_.Respond("/receipts", CannedResponse{.status = "503 Service Unavailable"});
         },
         UploadTrouble::Busy},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchFixture fixture;
        fixture.WriteMail({"a"});
        // Comes after WriteMail because some rows alter the folder, and create_directory needs its
        // parent to exist. A failed ASSERT inside the lambda leaves only the lambda, so the batch
        // below would still run.
        row.arrange(fixture);

        const UploadBatchOutcome outcome = UploadBatch(fixture.setup_, fixture.events_).Run();

        EXPECT_EQ(outcome.end, End::Failed);
        EXPECT_EQ(outcome.trouble, row.trouble) << outcome.message;
    }
}

// What the next batch sends is what the stored ledger lacks: all of them after a batch that
// stores it at the end, only the rest after one that stores each file.
TEST(UploadBatchTest, AFailedBatchCountsTheMailFilesItLeavesForTheNext) {
    const struct {
        const char* name;
        LedgerWrites writes;
        // The mail "old" is in the ledger at its true size and never counts. The server takes a
        // and refuses b, so a batch that stores at the end leaves a, b and c, while one that
        // stores each file leaves b and c.
        int left;
    } rows[] = {
        {"stored at the end", LedgerWrites::AtEnd, 3},
        {"stored after each file", LedgerWrites::EachFile, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatchFixture fixture;
        fixture.WriteMail({"a", "b", "c", "old"});
        // Its name does not end in .txt, so it must not add to the number left.
        fixture.home_.Write("mail/notes.csv", "not mail\n");
        ASSERT_FALSE(fixture.preferences_.SetString(
            kLedgerKey, QString::fromStdString(
                            EncodeLedger({{fixture.MailPath("old"), fixture.MailSize("old")}}))));
        fixture.setup_.ledgerWrites = row.writes;
        fixture.server_.SetHandler([](const RecordedRequest& request) {
            return MailTag(request) == "b" ? CannedResponse{.status = "500 Internal Server Error"}
                                           : CannedResponse{};
        });

        const UploadBatchOutcome outcome = UploadBatch(fixture.setup_, fixture.events_).Run();

        EXPECT_EQ(outcome.end, End::Failed);
        // Only a was accepted. This number is the same in both modes, since it does not depend on
        // what was stored.
        EXPECT_EQ(outcome.uploaded, 1);
        EXPECT_EQ(outcome.left, row.left);
    }
}

}  // namespace
}  // namespace vendlore
