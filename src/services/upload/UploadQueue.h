// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

#include "services/upload/UploadBatch.h"

namespace vendlore {

// One request for a batch. Its setup is made when its turn comes, so that it reads the options
// (the CSV choice) in force then, not those of the moment it was asked for.
struct UploadRequest {
    std::function<UploadBatchSetup()> setup{};
    UploadBatchEvents events{};
    std::function<void(const UploadBatchOutcome&)> finished{};  // may be empty
};

// The process's one place that runs upload batches: one at a time, in the order asked for. Two
// batches at once would upload the same files and race on the stored ledger. GUI thread only.
//
// When nothing runs, a request runs at once, inside the call that makes it. Otherwise it waits;
// once the running batch's Run has returned and its outcome is delivered, the next one starts
// from the event queue, never nested inside the batch before it (whose wait is a nested loop).
class UploadQueue : public QObject {
    Q_OBJECT

public:
    explicit UploadQueue(QObject* parent = nullptr);
    // Aborts the batch under way (destroyed during its wait, the batch's Run returns into
    // nothing of this object); those still waiting are dropped.
    ~UploadQueue() override;

    // `owner` (not null) receives the events and the outcome; its requests end with it.
    void Request(QObject* owner, UploadRequest request);

    // Drops the waiting requests of `owner`; its running batch goes on.
    void Withdraw(QObject* owner);
    // Drops the waiting requests of `owner` and aborts its running batch: nothing more of
    // either reaches it, and the ledger is not stored.
    void Abort(QObject* owner);

    bool busy() const { return busy_; }
    // The owner of the batch under way, or nullptr.
    QObject* runningOwner() const { return busy_ ? runningOwner_.data() : nullptr; }
    int waiting() const { return static_cast<int>(waiting_.size()); }

signals:
    void batchStarted();
    void batchFinished(const UploadBatchOutcome& outcome);

private:
    struct Waiting {
        QPointer<QObject> owner;
        UploadRequest request;
    };

    void run(Waiting next);
    void startNext();
    void scheduleNext();

    std::deque<Waiting> waiting_;
    bool busy_ = false;
    bool nextScheduled_ = false;
    QPointer<QObject> runningOwner_;
    UploadBatch* running_ = nullptr;
    bool ownerAborted_ = false;
};

}  // namespace vendlore
