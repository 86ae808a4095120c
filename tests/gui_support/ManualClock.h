// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/desktop/OneShotTimer.h"
#include "services/upload/AutoUploader.h"

namespace vendlore::test {

// A steady clock and one-shot timers that move only when the test says so: a wait of minutes
// takes one call, and "nothing happened by then" is a fixed point in time, not a guess.
class ManualClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    ManualClock();

    TimePoint Now() const;
    // For FolderWatcherOptions::now and the like.
    std::function<TimePoint()> NowSource() const;
    // Timers that fire only from Advance().
    OneShotTimerSource Timers() const;

    // Processes pending events, then moves time on by `by`, firing each timer that comes due
    // in the order of their deadlines, with the events each one causes processed before the next.
    void Advance(std::chrono::milliseconds by);
    // Advances by `step` at a time, processing events, until `condition` holds; false once
    // WaitUntil's real-time bound passes. For a condition that needs events from outside too.
    bool AdvanceUntil(const std::function<bool()>& condition, std::chrono::milliseconds step);

    struct State;  // shared with its timers, which may outlive it

private:
    std::shared_ptr<State> state_;
};

// `timings` with the quiet, retry and service-wait timers and the writers' clock on `clock`.
AutoUploadTimings OnClock(const ManualClock& clock, AutoUploadTimings timings);

}  // namespace vendlore::test
