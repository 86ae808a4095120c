// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>

#include "gui_support/QtPrinters.h"

namespace vendlore::test {

// Runs the event loop (deferred deletes included) until `condition` holds or `timeout` passes;
// returns whether it held. The deadline is generous: only a fault should ever reach it.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Handles every event queued by now (window-system events and deferred deletes included), and
// the posted events those queue in turn: the point after which "nothing happened" holds for
// anything that would have come from the event queue rather than from a clock.
void ProcessPendingEvents();

}  // namespace vendlore::test
