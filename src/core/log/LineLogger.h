// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "core/log/LogFile.h"

namespace vendlore {

// Writes "YYYY/MM/DD HH:MM:SS " + line + "\n" to standard error in one write, and to the log
// file when there is one; lines of concurrent callers never interleave.
void WriteLogLine(std::string_view line);

// Every later line also goes to `file`; nullptr: standard error only. When the file fails, one
// line on standard error says why and it is dropped; the lines go on to standard error.
void SetLogFile(std::unique_ptr<LogFile> file);

// Logs its operands as one line, each written as its text, separated by single spaces.
template <typename... Operands>
void LogLine(const Operands&... operands) {
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : " ") << operands, first = false), ...);
    WriteLogLine(out.str());
}

}  // namespace vendlore
