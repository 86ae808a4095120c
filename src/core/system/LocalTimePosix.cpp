// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/system/LocalTime.h"

namespace vendlore {

// Fills a tm of its own through localtime_r, whose tm_gmtoff already includes daylight saving.
std::tm LocalTime(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    return local;
}

long UtcOffsetAt(std::time_t when) {
    return LocalTime(when).tm_gmtoff;
}

}  // namespace vendlore
