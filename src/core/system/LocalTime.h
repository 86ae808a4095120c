// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <ctime>

namespace vendlore {

// The local calendar time at `when`, in the user's time zone (thread-safe, unlike localtime).
std::tm LocalTime(std::time_t when);

// How far the local clock is ahead of UTC at `when`, in seconds (negative west of Greenwich).
long UtcOffsetAt(std::time_t when);

}  // namespace vendlore
