// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/MailFolders.h"

namespace vendlore {

// Keeps the `folders` table, in which each mail folder is named by its path. MailFolderPath must
// be applied first, so that "/mails/" and "/mails" become one row; it leaves a lone "/" as it is.
// RecordFolder then gives the id that MarkFolderRead takes.
std::string MailFolderPath(std::string_view folder) {
    size_t end = folder.size();
    while (end > 1 && folder[end - 1] == '/') {
        --end;
    }
    return std::string(folder.substr(0, end));
}

// The id is looked up by path after the insert, since a folder already present inserts nothing.
// Calling it again for the same path gives the same id.
Result<int64_t> RecordFolder(sqlite::Database& db, const std::string& path) {
    Result<sqlite::Statement> add = sqlite::Statement::Prepare(
        db, "INSERT INTO folders(path) VALUES (?1) ON CONFLICT DO NOTHING");
    if (!add) {
        return add.error();
    }
    if (Status failed = add->Bind(1, path).Run()) {
        return *failed;
    }
    Result<sqlite::Statement> find =
        sqlite::Statement::Prepare(db, "SELECT id FROM folders WHERE path = ?1");
    if (!find) {
        return find.error();
    }
    Result<bool> row = find->Bind(1, path).Step();
    if (!row) {
        return row.error();
    }
    if (!*row) {
        return Error{"folder not recorded: " + path};
    }
    return find->Int(0);
}

Status MarkFolderRead(sqlite::Database& db, int64_t folderId) {
    Result<sqlite::Statement> mark =
        sqlite::Statement::Prepare(db, "UPDATE folders SET read_whole = 1 WHERE id = ?1");
    if (!mark) {
        return mark.error();
    }
    return mark->Bind(1, folderId).Run();
}

}  // namespace vendlore
