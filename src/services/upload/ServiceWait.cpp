// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/ServiceWait.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "core/log/LineLogger.h"
#include "core/net/RetryAfter.h"

namespace vendlore {
namespace {

// Turns a batch outcome with status 429 or 503 into a one-shot timer, and holds the end of the
// wait until the timer fires or the wait is cancelled.
constexpr std::chrono::seconds kLongestServiceWait = std::chrono::hours(24);
const QString kWhenFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");

}  // namespace

ServiceWait::ServiceWait(std::unique_ptr<OneShotTimer> timer, std::function<void()> over)
    : timer_(std::move(timer)) {
    timer_->OnFired([this, over = std::move(over)] {
        // Cleared before the callback, so that code run from `over` already reads a null end.
        end_ = {};
        over();
    });
}

void ServiceWait::honour(const UploadBatchOutcome& outcome, const QDateTime& now) {
    if (outcome.status != 429 && outcome.status != 503) {
        return;
    }
    const std::optional<std::chrono::seconds> asked = RetryAfterDelay(
        outcome.retryAfter,
        std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch())));
    // An answer without a usable delay leaves a wait already running as it is.
    if (!asked || asked->count() == 0) {
        return;
    }
    // A request for 172800 seconds is cut to 86400, so `end_` lies one day after `now`.
    const std::chrono::seconds wait = std::min(*asked, kLongestServiceWait);
    end_ = now.addSecs(wait.count());
    timer_->Start(wait);
    LogLine("Automatic upload: the service asks to wait; next try not before",
            end_.toString(kWhenFormat).toStdString());
}

void ServiceWait::cancel() {
    timer_->Stop();
    end_ = {};
}

}  // namespace vendlore
