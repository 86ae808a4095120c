// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

class QWidget;

namespace vendlore::bench {

// Nanoseconds on CLOCK_MONOTONIC, the clock the driver also reads before it starts a child.
std::int64_t MonotonicNs();

// At the window's first paint event, writes "FRAME_NS QAPPLICATION_NS MAXRSS_KB RSS_KB" to
// standard output; two seconds later, once the program has settled, "RSS_KB" (VmRSS) on a line
// of its own, and ends the process.
void ReportFirstFrame(QWidget& window, std::int64_t applicationCreatedNs);

}  // namespace vendlore::bench
