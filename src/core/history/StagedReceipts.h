#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/history/BlockHash.h"
#include "core/history/Sqlite.h"

namespace vendlore {

// A receipts row as it will be stored, its id given already.
struct StagedReceipt {
    int64_t id = 0;
    int64_t fileId = 0;
    int64_t position = 0;
    BlockKey key{};
    int64_t occurrence = 0;
    int64_t time = 0;
    int64_t approximate = 0;
    std::string_view date;  // into the mail's bytes
    int64_t itemId = 0;
    int64_t quantity = 0;
    int64_t price = 0;
    int64_t kind = 0;
    int64_t buyerId = 0;
    int64_t sellerId = 0;
    int64_t locationId = 0;
};

using StagedReceipts = std::vector<StagedReceipt>;

// Makes `staged_receipts(?1)` known to the connection: a table of the receipts columns over the
// rows of a StagedReceipts bound as ?1 with BindStaged. One INSERT ... SELECT from it stores
// a mail's receipts in one statement, where a statement a receipt spends about half its time
// starting and ending the statement and binding the values one by one.
Status RegisterStagedReceipts(sqlite::Database& db);

// Binds `rows` as the parameter of staged_receipts(); they must stay as they are until the
// statement has run.
void BindStaged(sqlite::Statement& statement, int index, const StagedReceipts& rows);

}  // namespace vendlore
