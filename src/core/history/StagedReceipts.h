#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/history/BlockHash.h"
#include "core/history/Sqlite.h"

namespace vendlore {

// A receipts row as it will be stored, and the id SQLite will give it: the next after the
// largest stored (see StoreStaged).
struct StagedReceipt {
    int64_t id = 0;
    int64_t fileId = 0;
    int64_t position = 0;
    BlockKey key{};
    int64_t occurrence = 0;
    int64_t time = 0;
    int64_t approximate = 0;
    int64_t itemId = 0;
    int64_t quantity = 0;
    int64_t price = 0;
    int64_t kind = 0;
    int64_t buyerId = 0;
    int64_t sellerId = 0;
    int64_t locationId = 0;
    // Where the date is in the rows' own copy of them.
    size_t dateAt = 0;
    size_t dateSize = 0;
};

// Rows waiting to be stored together, of consecutive ids. Each keeps a copy of its date: the
// mail it comes from may be gone before they are stored.
class StagedReceipts {
public:
    // `row.id` must follow the last row's; its date is `date`.
    void Add(StagedReceipt row, std::string_view date);
    // The row of `id`, if it is waiting here.
    const StagedReceipt* Find(int64_t id) const;
    std::string_view DateOf(const StagedReceipt& row) const {
        return std::string_view(dates_).substr(row.dateAt, row.dateSize);
    }
    const StagedReceipt& operator[](size_t k) const { return rows_[k]; }
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    void clear();

private:
    std::vector<StagedReceipt> rows_;
    std::string dates_;
};

// Makes `staged_receipts(?1)` known to the connection: a table of the receipts columns over the
// rows of a StagedReceipts bound as ?1 with BindStaged. One INSERT ... SELECT from it stores
// many receipts in one statement, where a statement a receipt spends about half its time
// starting and ending the statement and binding the values one by one.
Status RegisterStagedReceipts(sqlite::Database& db);

// Binds `rows` as the parameter of staged_receipts(); they must stay as they are until the
// statement has run.
void BindStaged(sqlite::Statement& statement, int index, const StagedReceipts& rows);

}  // namespace vendlore
