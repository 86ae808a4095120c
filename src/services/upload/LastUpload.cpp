// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/LastUpload.h"

#include <utility>

#include "services/upload/UploadQueue.h"
#include "services/upload/UploadTexts.h"

namespace vendlore {

// Remembers the latest batch that ended, from the queue's start and finish signals, and makes its
// texts from that record on demand. Whether the batch is automatic is noted at its start and
// stored with outcome and time at its end. An aborted batch leaves the earlier record in place.
LastUpload::LastUpload(UploadQueue& queue, const QObject* automatic, std::function<QDateTime()> now,
                       QObject* parent)
    : QObject(parent), queue_(queue), automatic_(automatic), now_(std::move(now)) {
    connect(&queue_, &UploadQueue::batchStarted, this, &LastUpload::onStarted);
    connect(&queue_, &UploadQueue::batchFinished, this, &LastUpload::onFinished);
}

void LastUpload::onStarted() {
    // Noted now so that onFinished() need not rely on the queue still naming the owner. Without
    // the null check, a batch with no owner would count as automatic when automatic_ is null or
    // destroyed.
    runningAutomatic_ = automatic_ != nullptr && queue_.runningOwner() == automatic_;
}

void LastUpload::onFinished(const UploadBatchOutcome& outcome) {
    if (outcome.end == UploadBatchOutcome::End::Aborted) {
        return;  // the client is closing, or the batch's page went away
    }
    last_ = Ended{outcome, runningAutomatic_, now_()};
    emit changed();
}

QString LastUpload::line() const {
    if (!last_) {
        return {};
    }
    return LastUploadText(last_->outcome, last_->automatic, last_->when, now_());
}

QString LastUpload::details() const {
    if (!last_ || last_->outcome.end != UploadBatchOutcome::End::Failed) {
        return {};
    }
    return FailureCause(last_->outcome);
}

}  // namespace vendlore
