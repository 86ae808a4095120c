// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Error.h"
#include "core/history/HistoryTypes.h"
#include "core/history/Sqlite.h"

namespace vendlore {

// Order types as stored: a number that also sorts them as their texts do ("", "Buy", "Sell").
enum class OrderCode : uint8_t { None = 0, Buy = 1, Sell = 2 };

// The numbers of one receipt: what every figure and every sort needs, 56 bytes a receipt.
struct Fact {
    int64_t id = 0;
    int64_t time = 0;
    int64_t price = 0;
    int64_t quantity = 0;
    int32_t item = 0;  // text ids
    int32_t buyer = 0;
    int32_t seller = 0;
    int32_t location = 0;
    int32_t file = 0;
    OrderCode order = OrderCode::None;
};

// Every receipt's numbers, oldest first, with the texts they refer to, read once and kept
// until the file changes: the page's figures are then passes over memory, not queries.
class ReceiptFacts {
public:
    // Reads everything again when the file changed since the last read (another connection
    // committed, or Invalidate was called).
    Status Refresh(sqlite::Database& db);
    void Invalidate() { valid_ = false; }

    // The receipts that `filter` selects, oldest first (ties by id).
    Result<std::vector<const Fact*>> Select(sqlite::Database& db, const SalesFilter& filter);

    // How many folders besides the one at `folder` hold receipts.
    Result<int64_t> OtherFolders(sqlite::Database& db, const std::string& folder);

    const std::string& Text(int32_t id) const;
    // Sorts the texts and file names for the two calls below; only a table sorted by one of
    // them needs it.
    void PrepareRanks();
    // Where a text sorts: equal for texts equal but for ASCII case.
    int32_t TextRank(int32_t id) const;
    int32_t FileRank(int32_t id) const;

private:
    Status Load(sqlite::Database& db);
    Status LoadFolders(sqlite::Database& db);
    int32_t FolderOf(int32_t file) const;
    bool HeldIn(const Fact& fact, int32_t folder) const;

    bool valid_ = false;
    int64_t dataVersion_ = -1;
    std::vector<Fact> facts_;
    std::vector<std::string> texts_;      // by id; ids are small and dense
    std::vector<std::string> fileNames_;  // by id
    // Where the receipts lie: each mail's folder, and the folders of the other mails holding a
    // receipt where they differ from its own mail's (few: most receipts are in one mail).
    std::vector<int32_t> fileFolders_;  // by file id
    std::unordered_map<std::string, int32_t> folderIds_;
    std::unordered_multimap<int64_t, int32_t> alsoHeldIn_;  // by receipt id
    std::vector<bool> holdsReceipts_;                       // by folder id
    std::vector<int32_t> textRanks_;
    std::vector<int32_t> fileRanks_;
    std::string matchingText_;    // the last filter text
    std::vector<bool> matching_;  // by text id: holds it
    bool matchingValid_ = false;
};

}  // namespace vendlore
