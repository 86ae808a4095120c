// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vendlore {

class AbortSignal;

// A folder below which a game may keep its data path. Its elements may be "*", standing for
// every folder at that level (".wine/drive_c/users/*/AppData/*"); a relative one is passed over.
struct DataPlace {
    std::string folder;
    int depth = 1;  // how far below the folder the data path may be; 0: the folder itself
};

// How far a whole search may go: the page waits for it, over folders that may be large or on a
// slow drive.
struct DataPathSearchLimits {
    std::size_t folders = 20000;  // folders listed at most, over all places
    std::chrono::milliseconds time{3000};
};

struct DataPathsFound {
    std::vector<std::string> dataPaths;  // in the order of the places, each folder once
    bool complete = true;                // false: a limit or an abort cut the search short
};

// Looks for the fixed mail sub-path below each place, hidden folders left out. A data path is
// reported when "<data path><sub-path>" is a folder; the same folder reached
// twice (through a link) is reported once, by the first path that reached it. Links to folders
// are followed, and the depth bounds a loop they make.
DataPathsFound FindDataPaths(const std::vector<DataPlace>& places,
                             const DataPathSearchLimits& limits,
                             const AbortSignal* abort = nullptr);

}  // namespace vendlore
