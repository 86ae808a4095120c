// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/history/HistoryTypes.h"

namespace vendlore {

// Which of a scan's failures are news. A file's failure is told once, and again only when the
// file (its size or modification time) or the reason changed; all that a scan has new is told
// in one line.
class ScanFailures {
public:
    // The line to log for `report`'s failures; nothing when none is new. A scan that was not
    // aborted also forgets the files that no longer fail.
    std::optional<std::string> LineFor(const ScanReport& report);

private:
    struct Told {
        int64_t size = -1;
        int64_t mtimeNs = -1;
        std::string reason;
    };
    std::unordered_map<std::string, Told> told_;
};

}  // namespace vendlore
