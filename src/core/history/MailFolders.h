// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/history/Sqlite.h"

namespace vendlore {

// A mail folder as the history records it, the folder part of its mails' paths: `folder`
// without trailing "/" ("/" for the root).
std::string MailFolderPath(std::string_view folder);

// The id of the folder at `path` (a MailFolderPath), recorded now when it is new.
Result<int64_t> RecordFolder(sqlite::Database& db, const std::string& path);

// Notes that a scan went through the folder to its end.
Status MarkFolderRead(sqlite::Database& db, int64_t folderId);

}  // namespace vendlore
