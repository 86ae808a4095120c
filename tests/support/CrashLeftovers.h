// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace vendlore::test {

// What a client killed while running leaves behind: a bound socket file nobody listens on at
// `socketPath`, and a lock file at `lockPath` naming a process of this host that has ended.
void LeaveCrashedClientFiles(const std::string& lockPath, const std::string& socketPath);

}  // namespace vendlore::test
