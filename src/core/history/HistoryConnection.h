#pragma once

#include <string>
#include <string_view>

#include "core/history/SalesHistory.h"
#include "core/history/Sqlite.h"

namespace vendlore {

struct SalesHistory::Connection {
    sqlite::Database db;
};

// The WHERE clause of a filter over the receipts table (alias "r"), and its parameters.
struct FilterSql {
    std::string where;  // " WHERE ..." or empty
    SalesFilter filter;
    std::string foldedText;

    // Binds the parameters from index 1 on; returns the next free index.
    int Bind(sqlite::Statement& statement) const;
};

FilterSql MakeFilterSql(const SalesFilter& filter);

// The mail file's name: what follows the last "/" of its path.
std::string_view FileNameOf(std::string_view path);

}  // namespace vendlore
