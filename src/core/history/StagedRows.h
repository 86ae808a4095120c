// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/history/BlockHash.h"
#include "core/history/Sqlite.h"

struct sqlite3_context;

namespace vendlore {

// Rows waiting in memory to be stored together, by one INSERT ... SELECT * FROM name(?1) with
// the rows bound as ?1 (BindRows): where a statement stores one row, about half its time goes
// to starting and ending the statement and binding the values one by one. Each row's id is
// counted on ahead: SQLite gives a new row the id after the largest, so rows stored in order
// after the largest id `last` get last + 1, last + 2, ...
class StagedRows {
public:
    virtual size_t Count() const = 0;
    // Hands SQLite the value in `column` of row `row`.
    virtual void Give(size_t row, int column, sqlite3_context* context) const = 0;

protected:
    ~StagedRows() = default;
};

// Makes `name(?1)` known to the connection: a table with the columns `columns` (a
// comma-separated list), over the rows bound as ?1. Both texts must outlive the connection.
Status RegisterStagedTable(sqlite::Database& db, const char* name, const char* columns);

// Binds `rows` as the argument of a staged table; they must stay as they are until the
// statement has run.
void BindRows(sqlite::Statement& statement, int index, const StagedRows& rows);

// A receipts row as it will be stored.
struct StagedReceipt {
    int64_t id = 0;  // counted on, not stored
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

// Receipts of consecutive ids. Each keeps a copy of its date: the mail it comes from may be
// gone before they are stored.
class StagedReceipts final : public StagedRows {
public:
    // The receipts table's columns in the order Give() hands them.
    static constexpr const char* kColumns =
        "file_id, position, block_hash, occurrence, time, approximate, date, item_id, quantity,"
        " price, kind, buyer_id, seller_id, location_id";

    // `row.id` must follow the last row's; its date is `date`.
    void Add(StagedReceipt row, std::string_view date);
    // The row of `id`, if it is waiting here.
    const StagedReceipt* Find(int64_t id) const;
    std::string_view DateOf(const StagedReceipt& row) const {
        return std::string_view(dates_).substr(row.dateAt, row.dateSize);
    }
    void Clear();

    size_t Count() const override { return rows_.size(); }
    void Give(size_t row, int column, sqlite3_context* context) const override;

private:
    std::vector<StagedReceipt> rows_;
    std::string dates_;
};

// Staged rows of one kind, kept in order.
template <typename Row>
class StagedList : public StagedRows {
public:
    size_t Count() const override { return rows_.size(); }
    void Clear() { rows_.clear(); }

protected:
    ~StagedList() = default;
    std::vector<Row> rows_;
};

struct StagedText {
    std::string text;
    std::string folded;
};

// Rows of texts: the texts table's columns but the id.
class StagedTexts final : public StagedList<StagedText> {
public:
    static constexpr const char* kColumns = "text, folded";

    void Add(std::string_view text, std::string folded) {
        rows_.push_back({std::string(text), std::move(folded)});
    }
    void Give(size_t row, int column, sqlite3_context* context) const override;
};

struct StagedFile {
    std::string path;
    std::string name;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t folderId = 0;
};

// Rows of files: the files table's columns but the id and whether the mail is gone.
class StagedFiles final : public StagedList<StagedFile> {
public:
    static constexpr const char* kColumns = "path, name, size, mtime_ns, folder_id";

    void Add(std::string_view path, std::string_view name, int64_t size, int64_t mtimeNs,
             int64_t folderId) {
        rows_.push_back({std::string(path), std::string(name), size, mtimeNs, folderId});
    }
    void Give(size_t row, int column, sqlite3_context* context) const override;
};

}  // namespace vendlore
