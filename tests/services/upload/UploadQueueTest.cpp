// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/UploadQueue.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "services/upload/BatchFixture.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using End = UploadBatchOutcome::End;
using test::BatchFixture;
using test::CannedResponse;
using test::WaitUntil;

// Checks that the queue runs one batch at a time, in the order of the requests, and drops those
// whose owner has gone. Noted builds requests whose callbacks write to log_, so comparing the log
// checks order and nesting together. inside_ is set when a batch is set up and cleared by
// batchFinished; a setup that comes in between logs "inside" and breaks the comparison. Requests
// are made during a batch by timers that fire while it waits, and WaitUntil then gives the queued
// ones time to run.
class UploadQueueTest : public ::testing::Test {
protected:
    UploadQueueTest() {
        QObject::connect(&queue_, &UploadQueue::batchFinished, [this] { inside_.clear(); });
    }

    // A request that notes in `log_` when its batch is set up and when its outcome arrives.
    UploadRequest Noted(const std::string& name) {
        UploadRequest request;
        request.setup = [this, name] {
            log_.push_back(name + " starts" + (inside_.empty() ? "" : " inside " + inside_));
            inside_ = name;
            // Returns a copy taken when the batch is set up, so a change to fixture_.setup_ still
            // reaches requests that are waiting, but not the running one.
            return fixture_.setup_;
        };
        request.finished = [this, name](const UploadBatchOutcome& outcome) {
            // An aborted batch would be logged as "failed" too, so the lack of any such entry
            // proves that the callback was not called.
            log_.push_back(name + (outcome.end == End::Done ? " done" : " failed"));
        };
        return request;
    }

    // Declared before queue_ and so destroyed after it, because the setups handed to the queue
    // point at this fixture's store.
    BatchFixture fixture_;
    UploadQueue queue_;
    std::vector<std::string> log_;
    std::string inside_;  // the batch whose Run is under way
};

TEST_F(UploadQueueTest, ARequestWhileIdleRunsAtOnce) {
    fixture_.WriteMail({"a"});
    QObject owner;
    QSignalSpy started(&queue_, &UploadQueue::batchStarted);
    QSignalSpy finished(&queue_, &UploadQueue::batchFinished);

    // An idle queue runs the whole batch inside this call, so the log can be checked without
    // waiting.
    queue_.Request(&owner, Noted("press"));

    EXPECT_EQ(log_, (std::vector<std::string>{"press starts", "press done"}));
    EXPECT_EQ(started.size(), 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].value<UploadBatchOutcome>().uploaded, 1);
    EXPECT_FALSE(queue_.busy());
}

// Requests made inside a batch's wait, and from the handler of its outcome, each run afterwards
// from the event queue, in order: never one batch inside another.
TEST_F(UploadQueueTest, RequestsDuringABatchRunAfterItOneByOne) {
    fixture_.WriteMail({"a", "b"});
    // The first upload waits for the request below: it is made inside the first batch's wait.
    std::atomic<bool> answer{false};
    fixture_.server_.SetHandler([&answer](const test::RecordedRequest&) {
        // The deadline keeps the server from hanging if the request below is never made.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return CannedResponse{};
    });
    QObject owner;
    bool returnedAtOnce = false;
    QTimer::singleShot(20ms, &owner, [&] {
        queue_.Request(&owner, Noted("during the wait"));
        // Only "first starts" may be in the log at this point; a longer log would mean that
        // Request ran the batch on the spot.
        returnedAtOnce = log_.size() == 1;
        answer = true;
    });
    UploadRequest first = Noted("first");
    // The capture copies the original callback into `done` before the assignment replaces it, so
    // the outcome is still logged.
    first.finished = [this, &owner, done = first.finished](const UploadBatchOutcome& outcome) {
        done(outcome);
        queue_.Request(&owner, Noted("from the outcome"));
    };

    queue_.Request(&owner, std::move(first));
    // Three batches, each logging a start and an end, make six entries.
    ASSERT_TRUE(WaitUntil([&] { return log_.size() == 6; })) << ::testing::PrintToString(log_);

    EXPECT_TRUE(returnedAtOnce);
    EXPECT_EQ(log_, (std::vector<std::string>{"first starts", "first done",
                                              "during the wait starts", "during the wait done",
                                              "from the outcome starts", "from the outcome done"}));
    EXPECT_EQ(fixture_.UploadedTags(), (std::vector<std::string>{"a", "b"}))
        << "the later batches saw the ledger the first one stored";
}

TEST_F(UploadQueueTest, AnOwnerThatLeavesOrAbortsGetsNothingMore) {
    fixture_.WriteMail({"a"});
    fixture_.setup_.pacing = 60s;  // the running batch ends only when aborted
    QObject running;
    QObject withdrawn;
    auto deleted = std::make_unique<QObject>();
    QObject last;
    QSignalSpy finished(&queue_, &UploadQueue::batchFinished);
    // Fires while the first batch is in its 60 s pause, so all three requests have to wait. One is
    // withdrawn, one loses its owner, and only "last" may run.
    QTimer::singleShot(20ms, &running, [&] {
        queue_.Request(&withdrawn, Noted("withdrawn"));
        queue_.Request(deleted.get(), Noted("deleted"));
        queue_.Request(&last, Noted("last"));
        queue_.Withdraw(&withdrawn);
        deleted.reset();
        // Lets "last" run without a pause; the running batch has already taken its setup.
        fixture_.setup_.pacing = 0ms;
        EXPECT_EQ(queue_.runningOwner(), &running);
        queue_.Abort(&running);
    });

    queue_.Request(&running, Noted("aborted"));
    // Two signals are expected, from the aborted batch and from "last". The aborted one still
    // emits batchFinished, although its own callback stays silent.
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 2; }));

    EXPECT_EQ(log_, (std::vector<std::string>{"aborted starts", "last starts", "last done"}));
    EXPECT_EQ(finished[0][0].value<UploadBatchOutcome>().end, End::Aborted);
    EXPECT_EQ(fixture_.UploadedTags(), std::vector<std::string>{"a"});
    EXPECT_EQ(queue_.waiting(), 0);
}

}  // namespace
}  // namespace vendlore
