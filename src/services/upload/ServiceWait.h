// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

#include "platform/desktop/OneShotTimer.h"
#include "services/upload/UploadBatch.h"

namespace vendlore {

// The wait a service asks for when it answers 429 or 503 with Retry-After: no automatic batch
// starts before it ends (24 hours at most). GUI thread only.
class ServiceWait {
public:
    // `over` runs when a wait has run its course, not when it is cancelled.
    ServiceWait(std::unique_ptr<OneShotTimer> timer, std::function<void()> over);

    // Starts the wait `outcome` asks for, if it asks for one, counted from `now`.
    void honour(const UploadBatchOutcome& outcome, const QDateTime& now);
    void cancel();
    bool active() const { return timer_->Active(); }
    // When the wait ends; null once it is over or cancelled.
    const QDateTime& end() const { return end_; }

private:
    std::unique_ptr<OneShotTimer> timer_;
    QDateTime end_;
};

}  // namespace vendlore
