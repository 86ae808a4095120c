// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/system/LocalTime.h"

namespace vendlore {

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    ::localtime_s(&local, &when);
    return local;
}

// The local fields read back as if they were UTC differ from `when` by the offset; Windows'
// struct tm has no field that says it.
long UtcOffsetAt(std::time_t when) {
    std::tm local = LocalTime(when);
    return static_cast<long>(::_mkgmtime(&local) - when);
}

}  // namespace vendlore
