#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace vendlore {

// Writes "YYYY/MM/DD HH:MM:SS " + line + "\n" to standard error in one write, so lines of
// concurrent callers never interleave.
void WriteLogLine(std::string_view line);

// Logs its operands as one line, each written as its text, separated by single spaces.
template <typename... Operands>
void LogLine(const Operands&... operands) {
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : " ") << operands, first = false), ...);
    WriteLogLine(out.str());
}

}  // namespace vendlore
