#pragma once

#include <chrono>
#include <functional>

#include "gui_support/QtPrinters.h"

namespace vendlore::test {

// Runs the event loop (deferred deletes included) until `condition` holds or `timeout` passes;
// returns whether it held. The deadline is generous: only a fault should ever reach it.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace vendlore::test
