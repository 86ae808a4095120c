#pragma once

#include <string_view>

#include "core/history/ReceiptFacts.h"
#include "core/history/SalesHistory.h"
#include "core/history/Sqlite.h"

namespace vendlore {

struct SalesHistory::Connection {
    sqlite::Database db;
    ReceiptFacts facts;
};

// The mail file's name: what follows the last "/" of its path.
std::string_view FileNameOf(std::string_view path);

}  // namespace vendlore
