// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vendlore {

// A timer that fires once per start, behind an interface so that tests can move time on by
// hand instead of waiting for it.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Starts anew (dropping a pending deadline); `fired` runs on this thread when it is up.
    virtual void Start(std::chrono::milliseconds after) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    // Set once, before the first start.
    virtual void OnFired(std::function<void()> fired) = 0;
};

using OneShotTimerSource = std::function<std::unique_ptr<OneShotTimer>()>;

// A precise QTimer: a coarse one may fire 5% early. Needs an event loop on this thread.
std::unique_ptr<OneShotTimer> MakePreciseTimer();

}  // namespace vendlore
