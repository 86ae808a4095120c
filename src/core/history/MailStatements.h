// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Error.h"
#include "core/history/Sqlite.h"

namespace vendlore {

// The statements MailStore runs for every mail, prepared once per connection.
struct MailStatements {
    static Result<MailStatements> Prepare(sqlite::Database& db);

    sqlite::Statement findFile;
    sqlite::Statement addFile;
    sqlite::Statement updateFile;
    sqlite::Statement markGone;
    sqlite::Statement receiptsOfFile;
    sqlite::Statement dropLinksOfFile;
    sqlite::Statement addLink;
    sqlite::Statement nextHolder;
    sqlite::Statement dropLink;
    sqlite::Statement addReceipt;
    // For a scan that stages its rows (see StagedRows).
    sqlite::Statement addStagedReceipts;
    sqlite::Statement addStagedTexts;
    sqlite::Statement addStagedFiles;
    sqlite::Statement lastReceiptId;
    sqlite::Statement lastTextId;
    sqlite::Statement lastFileId;
    sqlite::Statement findReceipt;
    sqlite::Statement isReceipt;
    sqlite::Statement anyReceipt;
    sqlite::Statement giveNewKey;
    sqlite::Statement setPosition;
    sqlite::Statement moveReceipt;
    sqlite::Statement dropReceipt;
    sqlite::Statement anyOldKey;
    sqlite::Statement addText;
    sqlite::Statement findText;
};

}  // namespace vendlore
