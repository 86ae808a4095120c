// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace vendlore::test {

struct ProgramRun {
    int exitCode = -1;  // -1 when it could not start or did not exit normally
    std::string out;
    std::string err;
};

// This process's environment ("NAME=value" entries) without the variables named in `drop`.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& drop);

// Runs the real program with `args` and exactly the environment `env`, its standard streams
// sent to files in `dir`, and waits for it.
ProgramRun RunProgram(const std::string& program, TempDir& dir, std::vector<std::string> args,
                      std::vector<std::string> env);

}  // namespace vendlore::test
