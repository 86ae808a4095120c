// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace vendlore {

enum InspectorExit { kInspectOk = 0, kInspectFileError = 1, kInspectUsageError = 2 };

// Writes what the client would upload for one mail file (or, with --csv, the CSV side file it
// would write) to `out`, byte for byte. `args` excludes the program name.
int RunInspector(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace vendlore
