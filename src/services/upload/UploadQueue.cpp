// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/UploadQueue.h"

#include <utility>

namespace vendlore {

UploadQueue::UploadQueue(QObject* parent) : QObject(parent) {}

UploadQueue::~UploadQueue() {
    if (running_ != nullptr) {
        running_->Abort();
    }
}

void UploadQueue::Request(QObject* owner, UploadRequest request) {
    Waiting next{owner, std::move(request)};
    if (busy_ || !waiting_.empty()) {
        waiting_.push_back(std::move(next));
        scheduleNext();
        return;
    }
    run(std::move(next));
}

void UploadQueue::Withdraw(QObject* owner) {
    std::erase_if(waiting_, [owner](const Waiting& w) { return w.owner == owner; });
}

void UploadQueue::Abort(QObject* owner) {
    Withdraw(owner);
    if (running_ != nullptr && runningOwner_ == owner) {
        ownerAborted_ = true;
        running_->Abort();
    }
}

void UploadQueue::run(Waiting next) {
    busy_ = true;
    runningOwner_ = next.owner;
    ownerAborted_ = false;
    const QPointer<QObject>& owner = next.owner;
    UploadBatch batch(next.request.setup(), std::move(next.request.events));
    running_ = &batch;
    const QPointer<UploadQueue> alive(this);
    emit batchStarted();
    const UploadBatchOutcome outcome = batch.Run();
    if (!alive) {
        return;  // its destructor aborted the batch (its owner went away during the wait)
    }
    running_ = nullptr;
    // The outcome is still delivered with busy_ set: a request made from a handler of it waits
    // for the event queue like any other.
    if (owner && !ownerAborted_ && next.request.finished) {
        next.request.finished(outcome);
    }
    emit batchFinished(outcome);
    busy_ = false;
    runningOwner_ = nullptr;
    scheduleNext();
}

void UploadQueue::scheduleNext() {
    if (busy_ || nextScheduled_ || waiting_.empty()) {
        return;
    }
    nextScheduled_ = true;
    QMetaObject::invokeMethod(this, &UploadQueue::startNext, Qt::QueuedConnection);
}

void UploadQueue::startNext() {
    nextScheduled_ = false;
    while (!busy_ && !waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        if (next.owner) {
            run(std::move(next));
            return;  // run() schedules the one after
        }
    }
}

}  // namespace vendlore
