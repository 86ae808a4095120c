// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <string>

#include "core/Error.h"
#include "core/history/HistoryTypes.h"

namespace vendlore {

class AbortSignal;
class HistoryStore;

// Brings the history up to date with the mail folder.
class HistoryScanner {
public:
    // `stored` is called when a scan stored receipts: its own commits do not show in the data
    // version that cached figures watch.
    HistoryScanner(HistoryStore& store, std::function<void()> stored)
        : store_(store), stored_(std::move(stored)) {}

    // Reads the ".txt" entries of `folder` (names compared by bytes) and stores the receipts of
    // every new or changed file (by size and modification time), each mail recorded in its
    // folder; a mail of another folder is not gone for missing here. A scan that reaches the
    // end notes the folder as read whole. Each file is written whole
    // or not at all (one that fails is undone alone); files are committed in batches of a
    // quarter second or more, so a kill loses at most the batch not yet committed. An
    // unchanged folder costs one stat per file and writes nothing. Fails with the store's
    // readOnly() text, reading nothing, when it cannot be written.
    Result<ScanReport> Scan(const std::string& folder, const AbortSignal* abort = nullptr,
                            const ScanProgress& progress = {});

private:
    HistoryStore& store_;
    std::function<void()> stored_;
};

}  // namespace vendlore
