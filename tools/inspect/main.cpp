// SPDX-License-Identifier: GPL-3.0-or-later

#include <iostream>
#include <string_view>
#include <vector>

#include "Inspector.h"
#include "core/system/StandardStreams.h"

// Passes the arguments after the program name to RunInspector and returns its exit code, setting
// up the streams before any output.
int main(int argc, char* argv[]) {
    vendlore::KeepStandardStreamsBinary();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return vendlore::RunInspector(args, std::cout, std::cerr);
}
