// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vendlore {

// Lets another thread end running work at once: a waiting transfer is woken, a pause cut short.
class AbortSignal {
public:
    void Abort();
    bool aborted() const { return aborted_.load(); }

    // Sleeps for `duration` unless aborted meanwhile; true when the whole pause went by.
    bool SleepFor(std::chrono::milliseconds duration);

    // While set, Abort() calls `wake` (from the aborting thread) so a blocked wait returns.
    void SetWaker(std::function<void()> wake);
    void ClearWaker();

private:
    std::atomic<bool> aborted_{false};
    std::mutex mutex_;
    std::condition_variable abortedChanged_;
    std::function<void()> wake_;
};

}  // namespace vendlore
