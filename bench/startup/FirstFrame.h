#pragma once

#include <cstdint>

class QWidget;

namespace vendlore::bench {

// Nanoseconds on CLOCK_MONOTONIC, the clock the driver also reads before it starts a child.
std::int64_t MonotonicNs();

// At the window's first paint event, writes "FRAME_NS QAPPLICATION_NS MAXRSS_KB" to standard
// output and ends the process as soon as control returns to the event loop.
void ReportFirstFrame(QWidget& window, std::int64_t applicationCreatedNs);

}  // namespace vendlore::bench
