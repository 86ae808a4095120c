// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <source_location>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// Logs a failure inside the toolkit layer as "Toolkit error: <reason>", then the cause (when
// there is one) and the caller's file and line, one log line each.
void LogToolkitError(std::string_view reason, const Status& err = std::nullopt,
                     std::source_location where = std::source_location::current());

}  // namespace vendlore
