// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui_support/ManualClock.h"

#include <QCoreApplication>

#include <algorithm>
#include <set>
#include <utility>

#include "gui_support/WaitUntil.h"

namespace vendlore::test {

// Drives one-shot timers from a time that moves only when a test calls Advance. The clock, its
// now-sources and its timers share one State, which lives as long as any of them, so a timer may
// outlive the clock. Each timer enters itself in State, where Advance finds and fires those that
// fall due. State has no lock, so all of this belongs on one thread.
class ManualTimer;

struct ManualClock::State {
    TimePoint now{};
    // Not owned: a timer adds itself when built and removes itself when destroyed, so no pointer
    // here dangles.
    std::set<ManualTimer*> timers;
};

class ManualTimer final : public OneShotTimer {
public:
    explicit ManualTimer(std::shared_ptr<ManualClock::State> state) : state_(std::move(state)) {
        state_->timers.insert(this);
    }
    ~ManualTimer() override { state_->timers.erase(this); }
    // A copy would share the state without being in its set, and so would never fire.
    ManualTimer(const ManualTimer&) = delete;
    ManualTimer& operator=(const ManualTimer&) = delete;

    // Starting again while active simply replaces the deadline, counted from the manual time.
    void Start(std::chrono::milliseconds after) override {
        active_ = true;
        deadline_ = state_->now + after;
    }
    void Stop() override { active_ = false; }
    bool Active() const override { return active_; }
    void OnFired(std::function<void()> fired) override { fired_ = std::move(fired); }

    ManualClock::TimePoint deadline() const { return deadline_; }
    // Cleared before the handler runs, so that the handler can start this same timer again and
    // keep it active.
    void Fire() {
        active_ = false;
        if (fired_) {
            fired_();
        }
    }

private:
    std::shared_ptr<ManualClock::State> state_;
    bool active_ = false;
    ManualClock::TimePoint deadline_{};
    std::function<void()> fired_;
};

ManualClock::ManualClock() : state_(std::make_shared<State>()) {}

ManualClock::TimePoint ManualClock::Now() const {
    return state_->now;
}

std::function<ManualClock::TimePoint()> ManualClock::NowSource() const {
    return [state = state_] { return state->now; };
}

OneShotTimerSource ManualClock::Timers() const {
    return [state = state_]() -> std::unique_ptr<OneShotTimer> {
        return std::make_unique<ManualTimer>(state);
    };
}

// Fires due timers in deadline order, with the clock standing at each deadline in turn. Advancing
// by 100 ms with timers at 30 and 70, a handler at 30 that starts one for 20 ms more sees it fire
// at 50, before the one at 70.
void ManualClock::Advance(std::chrono::milliseconds by) {
    // Delivers waiting events first, so timers they start count from the old time.
    QCoreApplication::processEvents();
    const TimePoint until = state_->now + by;
    for (;;) {
        // Searched afresh each round, because handlers and events may start, stop or destroy
        // timers.
        ManualTimer* next = nullptr;
        for (ManualTimer* timer : state_->timers) {
            if (timer->Active() && timer->deadline() <= until &&
                (next == nullptr || timer->deadline() < next->deadline())) {
                next = timer;
            }
        }
        if (next == nullptr) {
            break;
        }
        // A timer's handler may advance the clock itself (from a nested event loop): time
        // never runs back.
        state_->now = std::max(state_->now, next->deadline());
        next->Fire();
        QCoreApplication::processEvents();
    }
    state_->now = std::max(state_->now, until);
    QCoreApplication::processEvents();
}

// Tests the condition before each step, so time does not move when it already holds. WaitUntil
// repeats the step and decides when to give up.
bool ManualClock::AdvanceUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds step) {
    return WaitUntil([&] {
        if (condition()) {
            return true;
        }
        Advance(step);
        return condition();
    });
}

// Takes the time and the timers from the same clock, so that deadlines and time readings agree;
// the other timings stay as given.
AutoUploadTimings OnClock(const ManualClock& clock, AutoUploadTimings timings) {
    timings.watch.now = clock.NowSource();
    timings.timers = clock.Timers();
    return timings;
}

}  // namespace vendlore::test
