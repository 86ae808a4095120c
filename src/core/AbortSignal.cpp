// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/AbortSignal.h"

namespace vendlore {

// Abort sets a flag that stays set, then wakes blocked work and sleepers. The waker runs with the
// mutex held, so it must not call SleepFor, SetWaker or ClearWaker.
void AbortSignal::Abort() {
    const std::lock_guard lock(mutex_);
    aborted_.store(true);
    if (wake_) {
        wake_();
    }
    abortedChanged_.notify_all();
}

bool AbortSignal::SleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // The predicate ignores spurious wake-ups and ends the pause at once if already aborted.
    return !abortedChanged_.wait_for(lock, duration, [this] { return aborted_.load(); });
}

void AbortSignal::SetWaker(std::function<void()> wake) {
    const std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void AbortSignal::ClearWaker() {
    const std::lock_guard lock(mutex_);
    wake_ = nullptr;
}

}  // namespace vendlore
