// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/MailStatements.h"

#include <string_view>
#include <utility>

#include "core/history/StagedRows.h"

namespace vendlore {

// Builds the full set of SQL statements that MailStore binds and runs, against one connection. The
// staged tables are registered first, because SQLite resolves table names while it prepares a
// statement, and three of the inserts select from them. Then each SQL text is prepared and moved
// into its member. The first failure ends the work and is returned, so a caller gets either every
// statement or an error. The numbered parameters are a contract with the Bind calls in MailStore:
// renumbering one here means changing its caller too.
Result<MailStatements> MailStatements::Prepare(sqlite::Database& db) {
    // The same kColumns text names the columns of the staged table here and those of the INSERT
    // below. The inserts use SELECT *, which matches columns by position alone, so the two lists
    // must keep one order.
    for (const auto& [name, columns] : {std::pair{"staged_receipts", StagedReceipts::kColumns},
                                        std::pair{"staged_texts", StagedTexts::kColumns},
                                        std::pair{"staged_files", StagedFiles::kColumns}}) {
        // A Status that holds something is a failure; an empty one means the table was registered.
        if (Status failed = RegisterStagedTable(db, name, columns)) {
            return *failed;
        }
    }
    MailStatements s;
    // The pointers lead into the local `s`, so it must stay in place until the loop below has
    // filled it. The OR IGNORE of addReceipt matters to MailStore::Add: a key stored already gives
    // no error but zero changes, and Add then looks up the existing row. On an empty table max(id)
    // still gives one row, holding NULL, which SQLite reads as the integer 0, so the first staged
    // id is 1.
    const std::pair<sqlite::Statement*, std::string> all[] = {
        {&s.findFile, "SELECT id, size, mtime_ns FROM files WHERE path = ?1 AND gone = 0"},
        {&s.addFile,
         "INSERT INTO files(path, name, size, mtime_ns, folder_id) VALUES (?1, ?2, ?3, ?4, ?5)"},
        {&s.updateFile, "UPDATE files SET size = ?2, mtime_ns = ?3 WHERE id = ?1"},
        {&s.markGone, "UPDATE files SET gone = 1 WHERE id = ?1"},
        {&s.receiptsOfFile, "SELECT id FROM receipts WHERE file_id = ?1"},
        {&s.dropLinksOfFile, "DELETE FROM other_holders WHERE file_id = ?1"},
        {&s.addLink,
         "INSERT OR IGNORE INTO other_holders(receipt_id, file_id, position)"
         " VALUES (?1, ?2, ?3)"},
        // A mail still present first, then the oldest.
        {&s.nextHolder,
         "SELECT h.file_id, h.position FROM other_holders h JOIN files f ON f.id = h.file_id"
         " WHERE h.receipt_id = ?1 ORDER BY f.gone, h.file_id LIMIT 1"},
        {&s.dropLink, "DELETE FROM other_holders WHERE receipt_id = ?1 AND file_id = ?2"},
        {&s.addReceipt,
         "INSERT OR IGNORE INTO receipts(file_id, position, block_hash, occurrence, time,"
         " approximate, date, item_id, quantity, price, kind, buyer_id, seller_id,"
         " location_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"},
        {&s.addStagedReceipts, std::string("INSERT INTO receipts(") + StagedReceipts::kColumns +
                                   ") SELECT * FROM staged_receipts(?1)"},
        {&s.addStagedTexts, std::string("INSERT INTO texts(") + StagedTexts::kColumns +
                                ") SELECT * FROM staged_texts(?1)"},
        {&s.addStagedFiles, std::string("INSERT INTO files(") + StagedFiles::kColumns +
                                ") SELECT * FROM staged_files(?1)"},
        {&s.lastReceiptId, "SELECT max(id) FROM receipts"},
        {&s.lastTextId, "SELECT max(id) FROM texts"},
        {&s.lastFileId, "SELECT max(id) FROM files"},
        {&s.findReceipt,
         "SELECT id, file_id FROM receipts WHERE date = ?1 AND block_hash = ?2 AND occurrence = "
         "?3"},
        // By its row id: for a scan that keeps the keys itself.
        {&s.isReceipt,
         "SELECT file_id FROM receipts WHERE id = ?1 AND date = ?2 AND block_hash = ?3"
         " AND occurrence = ?4"},
        {&s.anyReceipt, "SELECT EXISTS(SELECT 1 FROM receipts)"},
        {&s.giveNewKey, "UPDATE receipts SET block_hash = ?2, occurrence = ?3 WHERE id = ?1"},
        {&s.setPosition, "UPDATE receipts SET position = ?3 WHERE id = ?1 AND file_id = ?2"},
        {&s.moveReceipt, "UPDATE receipts SET file_id = ?2, position = ?3 WHERE id = ?1"},
        {&s.dropReceipt, "DELETE FROM receipts WHERE id = ?1"},
        {&s.anyOldKey, "SELECT EXISTS(SELECT 1 FROM receipts WHERE occurrence < 0)"},
        {&s.addText, "INSERT INTO texts(text, folded) VALUES (?1, ?2) ON CONFLICT DO NOTHING"},
        {&s.findText, "SELECT id FROM texts WHERE text = ?1"},
    };
    for (const auto& [statement, sql] : all) {
        Result<sqlite::Statement> prepared = sqlite::Statement::Prepare(db, sql);
        if (!prepared) {
            return prepared.error();
        }
        *statement = std::move(*prepared);
    }
    return s;
}

}  // namespace vendlore
