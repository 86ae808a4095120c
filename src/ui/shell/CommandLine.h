#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace vendlore {

enum CommandLineExit { kCommandLineOk = 0, kCommandLineUsageError = 2 };

// Reads the client's arguments (`args` excludes the program name) before any window exists.
// With none, or only the toolkit's own options, gives nothing: the client starts. --help and
// --version write to `out` and give 0; anything else is explained on `err` and gives 2.
std::optional<int> HandleCommandLine(std::span<const std::string_view> args, std::ostream& out,
                                     std::ostream& err);

}  // namespace vendlore
