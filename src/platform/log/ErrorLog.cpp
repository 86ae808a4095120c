// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/log/ErrorLog.h"

#include <string>

#include "core/log/LineLogger.h"

namespace vendlore {

// Writes a toolkit failure to the line logger; the cause line appears only when `err` holds an
// error, so a call without one logs two lines.
void LogToolkitError(std::string_view reason, const Status& err, std::source_location where) {
    LogLine("Toolkit error:", reason);
    if (err) {
        LogLine("  Cause:", err->text);
    }
    LogLine("  At:", std::string(where.file_name()) + ":" + std::to_string(where.line()));
}

}  // namespace vendlore
