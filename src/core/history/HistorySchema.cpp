// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/HistorySchema.h"

#include <sqlite3.h>

#include <array>
#include <string>
#include <utility>

#include "core/files/Folders.h"

namespace vendlore {
namespace {

// Each step takes the schema from its index to the next; user_version is the steps applied.
constexpr std::array<std::string_view, 3> kMigrations = {
    // A file row is one mail as it stood at a path: a mail that vanished stays as a row that
    // is gone, so that a new mail at the same path gets a row (and receipts) of its own.
    "CREATE TABLE files("
    " id INTEGER PRIMARY KEY,"
    " path TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " mtime_ns INTEGER NOT NULL,"
    " gone INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX files_by_path ON files(path) WHERE gone = 0;"
    // Every item, name and location once, with its case-folded form for the text filter:
    // receipts hold numbers only, so that a pass over all of them stays short.
    "CREATE TABLE texts("
    " id INTEGER PRIMARY KEY,"
    " text TEXT NOT NULL UNIQUE,"
    " folded TEXT NOT NULL);"
    // A receipt is known by a hash of its block and how many equal blocks came before it in
    // its mail: a copied mail adds nothing, two equal sales in one mail stay two. `kind` is
    // 0 without an order type, 1 for "Buy", 2 for "Sell".
    "CREATE TABLE receipts("
    " id INTEGER PRIMARY KEY,"
    " file_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " block_hash BLOB NOT NULL,"
    " occurrence INTEGER NOT NULL,"
    " time INTEGER NOT NULL,"
    " approximate INTEGER NOT NULL,"
    " date TEXT NOT NULL,"
    " item_id INTEGER NOT NULL,"
    " quantity INTEGER NOT NULL,"
    " price INTEGER NOT NULL,"
    " kind INTEGER NOT NULL,"
    " buyer_id INTEGER NOT NULL,"
    " seller_id INTEGER NOT NULL,"
    " location_id INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX receipts_by_block ON receipts(block_hash, occurrence);"
    "CREATE INDEX receipts_by_file ON receipts(file_id);",

    // The mails that hold a receipt besides the one it is shown in (its file_id), and where:
    // a receipt stays while any mail holds it, also a mail that vanished. Most receipts are
    // in one mail only, so they need no row here.
    "CREATE TABLE other_holders("
    " receipt_id INTEGER NOT NULL,"
    " file_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " PRIMARY KEY(receipt_id, file_id)) WITHOUT ROWID;"
    "CREATE INDEX other_holders_by_file ON other_holders(file_id);"
    // Keys become XXH3-128. The blocks behind the old keys are not stored, so the old keys are
    // kept beside the new ones with their occurrence turned negative (-1 - occurrence), where
    // no new key can meet them; while any is left, a scan looks a block up by its old key too
    // and gives the receipt found its new key. Every mail still listed is read again by the
    // next scan (its size is no size): that rekeys what it holds and records every mail that
    // holds a receipt, which the old schema did not. Receipts of vanished mails keep their old
    // key and are still found by it.
    "UPDATE receipts SET occurrence = -1 - occurrence;"
    // The key index leads with the date text, which is part of the block: equal blocks still
    // meet, and since mails come mostly in the order of their dates, new keys land near each
    // other instead of all over an index larger than the processor's caches.
    "DROP INDEX receipts_by_block;"
    "CREATE UNIQUE INDEX receipts_by_block ON receipts(date, block_hash, occurrence);"
    "CREATE INDEX receipts_with_old_key ON receipts(id) WHERE occurrence < 0;"
    "UPDATE files SET size = -1 WHERE gone = 0;",

    // The page shows one mail folder at a time. A mail's folder is where its file lies, kept
    // once per folder; `read_whole`: a scan went through the folder to its end, so that its
    // first reading can be told from a later one. A history made before held mails of every
    // folder it read, each at its whole path, and was read whole where it was read.
    "CREATE TABLE folders("
    " id INTEGER PRIMARY KEY,"
    " path TEXT NOT NULL UNIQUE,"
    " read_whole INTEGER NOT NULL DEFAULT 0);"
    "ALTER TABLE files ADD COLUMN folder_id INTEGER NOT NULL DEFAULT 0;"
    "INSERT OR IGNORE INTO folders(path, read_whole) SELECT folder_of(path), 1 FROM files"
    " ORDER BY id;"
    "UPDATE files SET folder_id ="
    " (SELECT d.id FROM folders d WHERE d.path = folder_of(files.path));"
    // A scan knows the mails of its own folder only: another folder's are not gone.
    "CREATE INDEX files_by_folder ON files(folder_id) WHERE gone = 0;",
};

static_assert(kMigrations.size() == static_cast<size_t>(kSchemaVersion));

// As the last step left them (and so they are stored: SQLite keeps no "IF NOT EXISTS"), the
// larger first.
constexpr std::array<std::string_view, 2> kMakeReceiptIndexes = {
    "CREATE UNIQUE INDEX IF NOT EXISTS receipts_by_block ON receipts(date, block_hash, occurrence)",
    "CREATE INDEX IF NOT EXISTS receipts_by_file ON receipts(file_id)",
};
constexpr std::string_view kDropReceiptIndexes =
    "DROP INDEX receipts_by_block; DROP INDEX receipts_by_file;";
constexpr std::string_view kCountReceiptIndexes =
    "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'receipts'"
    " AND name IN ('receipts_by_block', 'receipts_by_file')";

}  // namespace

Status MakeReceiptIndexes(sqlite::Database& db) {
    for (const std::string_view sql : kMakeReceiptIndexes) {
        if (Status failed = db.Execute(sql)) {
            return failed;
        }
    }
    return std::nullopt;
}

std::span<const std::string_view> ReceiptIndexStatements() {
    return kMakeReceiptIndexes;
}

Status DropReceiptIndexes(sqlite::Database& db) {
    return db.Execute(kDropReceiptIndexes);
}

Result<bool> ReceiptIndexesMade(sqlite::Database& db) {
    Result<int64_t> count = ReadNumber(db, kCountReceiptIndexes);
    if (!count) {
        return count.error();
    }
    return *count == 2;
}

std::string_view SchemaStep(int64_t step) {
    return kMigrations[static_cast<size_t>(step)];
}

Status AddSchemaFunctions(sqlite::Database& db) {
    const auto folderOf = [](sqlite3_context* context, int, sqlite3_value** values) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
        if (text == nullptr) {
            sqlite3_result_null(context);
            return;
        }
        const std::string folder =
            FolderOf(std::string(text, static_cast<size_t>(sqlite3_value_bytes(values[0]))));
        sqlite3_result_text(context, folder.data(), static_cast<int>(folder.size()),
                            SQLITE_TRANSIENT);
    };
    if (sqlite3_create_function(db.get(), "folder_of", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                nullptr, folderOf, nullptr, nullptr) != SQLITE_OK) {
        return db.LastError("add folder_of");
    }
    return std::nullopt;
}

Result<int64_t> ReadNumber(sqlite::Database& db, std::string_view sql) {
    Result<sqlite::Statement> statement = sqlite::Statement::Prepare(db, sql);
    if (!statement) {
        return statement.error();
    }
    Result<bool> row = statement->Step();
    if (!row) {
        return row.error();
    }
    return *row ? statement->Int(0) : 0;
}

Result<Identity> ReadIdentity(sqlite::Database& db) {
    Identity identity;
    for (auto [field, sql] : {std::pair{&identity.applicationId, "PRAGMA application_id"},
                              std::pair{&identity.version, "PRAGMA user_version"},
                              std::pair{&identity.objects, "SELECT count(*) FROM sqlite_schema"}}) {
        Result<int64_t> number = ReadNumber(db, sql);
        if (!number) {
            return number.error();
        }
        *field = *number;
    }
    return identity;
}

}  // namespace vendlore
