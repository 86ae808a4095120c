// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/Error.h"
#include "core/history/Sqlite.h"

namespace vendlore {

// The schema steps there are; user_version is the steps applied.
inline constexpr int kSchemaVersion = 3;

// Every column the queries read: a file without them is not a history of ours.
inline constexpr std::string_view kSchemaProbe =
    "SELECT f.id, f.path, f.name, f.size, f.mtime_ns, f.gone, r.id, r.file_id, r.position,"
    " r.block_hash, r.occurrence, r.time, r.approximate, r.date, r.item_id, r.quantity,"
    " r.price, r.kind, r.buyer_id, r.seller_id, r.location_id, t.id, t.text, t.folded,"
    " h.receipt_id, h.file_id, h.position, f.folder_id, d.id, d.path, d.read_whole"
    " FROM files f JOIN receipts r ON r.file_id = f.id JOIN texts t ON t.id = r.item_id"
    " JOIN other_holders h ON h.receipt_id = r.id JOIN folders d ON d.id = f.folder_id LIMIT 0";

// Our own mark in the file's header, set with the first schema step: another program's database
// says something else (or 0, without tables of ours).
inline constexpr int64_t kApplicationId = 0x564E444C;  // "VNDL"

// The statements that take the schema from `step` to the next, for 0 <= step < kSchemaVersion.
// They may call the functions that AddSchemaFunctions gives the connection.
std::string_view SchemaStep(int64_t step);

// The receipts' indexes that a scan keeps up as it stores, which a first scan builds once at its
// end instead (see MailStore): each is made again by any writer that finds it missing.
Status MakeReceiptIndexes(sqlite::Database& db);
// The statements that make them, one for each.
std::span<const std::string_view> ReceiptIndexStatements();
Status DropReceiptIndexes(sqlite::Database& db);
Result<bool> ReceiptIndexesMade(sqlite::Database& db);

// Gives the connection folder_of(path), the mail folder of a stored mail's path (FolderOf).
Status AddSchemaFunctions(sqlite::Database& db);

// The first column of the first row of `sql`; 0 without a row.
Result<int64_t> ReadNumber(sqlite::Database& db, std::string_view sql);

// What the header and the schema say the file is.
struct Identity {
    int64_t applicationId = 0;
    int64_t version = 0;  // schema steps applied
    int64_t objects = 0;  // tables, indexes, views and triggers
};

Result<Identity> ReadIdentity(sqlite::Database& db);

}  // namespace vendlore
