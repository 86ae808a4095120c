// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace vendlore {

enum CommandLineExit { kCommandLineOk = 0, kCommandLineUsageError = 2 };

struct CommandLine {
    std::optional<int> exitCode;  // set: the program ends at once with it
    bool background = false;      // starts without showing its window, when it can be reached
};

// Reads the client's arguments (`args` excludes the program name) before any window exists.
// With none, only the toolkit's own options or --background, gives no exit code: the client
// starts. --help and --version write to `out` and give 0; anything else is explained on `err`
// and gives 2.
CommandLine HandleCommandLine(std::span<const std::string_view> args, std::ostream& out,
                              std::ostream& err);

}  // namespace vendlore
