// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/StagedRows.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>

namespace vendlore {
namespace {

// What sqlite3_bind_pointer() and sqlite3_value_pointer() agree on: a pointer bound under
// another type reads as null.
constexpr const char* kPointerType = "vendlore-staged-rows";

// SQLite passes this object from Connect to BestIndex, which needs `rowsColumn` because each
// registered table has its own number of columns. It is freed without a destructor, so its members
// must need none.
struct Table {
    sqlite3_vtab base;  // first: SQLite hands this pointer back
    int rowsColumn = 0;
};

struct Cursor {
    sqlite3_vtab_cursor base;  // first: SQLite hands this pointer back
    // The base type, so one module serves every kind of staged rows: the cursor uses only Count
    // and Give.
    const StagedRows* rows = nullptr;
    size_t next = 0;
};

Cursor& Of(sqlite3_vtab_cursor* cursor) {
    return *reinterpret_cast<Cursor*>(cursor);
}

// `columns` is the registered list: the declared ones, then the rows as a hidden argument.
int Connect(sqlite3* db, void* columns, int, const char* const*, sqlite3_vtab** table, char**) {
    // The list comes from RegisterStagedTable, through the module's client data.
    const std::string list = static_cast<const char*>(columns);
    const std::string schema = "CREATE TABLE x(" + list + ", rows HIDDEN)";
    if (const int code = sqlite3_declare_vtab(db, schema.c_str()); code != SQLITE_OK) {
        return code;
    }
    auto* made = static_cast<Table*>(sqlite3_malloc(sizeof(Table)));
    if (made == nullptr) {
        return SQLITE_NOMEM;
    }
    *made = Table{};
    // One more than the commas is the number of declared columns, and so, counting from 0, the
    // index of the hidden one after them: "a, b, c" has 2 commas, and `rows` is column 3. The list
    // must therefore not be empty, nor hold a comma inside a column's declaration.
    made->rowsColumn = static_cast<int>(std::count(list.begin(), list.end(), ',')) + 1;
    *table = &made->base;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
    sqlite3_free(table);
    return SQLITE_OK;
}

// Only a plan that passes the rows as the argument will do.
int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
    const int rowsColumn = reinterpret_cast<Table*>(table)->rowsColumn;
    for (int k = 0; k < info->nConstraint; ++k) {
        const auto& constraint = info->aConstraint[k];
        // An equality on the hidden column is what SQLite makes of a table-valued function's
        // argument. It must also be usable, that is, its value known before this table is read.
        if (constraint.iColumn == rowsColumn && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ &&
            constraint.usable) {
            // Has the bound pointer passed to Filter as argv[0].
            info->aConstraintUsage[k].argvIndex = 1;
            // The check is left to nobody: the hidden column reads as NULL, so SQLite's own
            // comparison would reject each row.
            info->aConstraintUsage[k].omit = 1;
            info->estimatedCost = 1;
            return SQLITE_OK;
        }
    }
    // Refuses the plan, so that a query without the argument fails when prepared and does not
    // quietly give no rows.
    return SQLITE_CONSTRAINT;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
    auto* made = static_cast<Cursor*>(sqlite3_malloc(sizeof(Cursor)));
    if (made == nullptr) {
        return SQLITE_NOMEM;
    }
    *made = Cursor{};
    *cursor = &made->base;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
    sqlite3_free(cursor);
    return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int argc, sqlite3_value** argv) {
    Cursor& c = Of(cursor);
    // A plain value, or a pointer bound under another type, becomes null here, and Eof then ends
    // the pass at once.
    c.rows = argc == 1
                 ? static_cast<const StagedRows*>(sqlite3_value_pointer(argv[0], kPointerType))
                 : nullptr;
    // SQLite may call Filter again on the same cursor, for instance inside a join, and each pass
    // has to start at the first row.
    c.next = 0;
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cursor) {
    ++Of(cursor).next;
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cursor) {
    const Cursor& c = Of(cursor);
    return c.rows == nullptr || c.next >= c.rows->Count();
}

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
    const Cursor& c = Of(cursor);
    // The rows know their own columns. Give must set the result itself, as nothing after it does.
    c.rows->Give(c.next, column, context);
    return SQLITE_OK;
}

// Numbers the rows of the pass from 0; it is no id of the stored data.
int RowId(sqlite3_vtab_cursor* cursor, sqlite3_int64* id) {
    *id = static_cast<sqlite3_int64>(Of(cursor).next);
    return SQLITE_OK;
}

// Eponymous only (no xCreate): it exists on every connection that registers it, and no
// CREATE VIRTUAL TABLE can store it in the file. Read only: no xUpdate.
const sqlite3_module& Module() {
    // Built once and shared by every table registered here; what sets them apart is the column
    // list each is registered with. It must outlive the connections, which keep its address.
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        m.xConnect = Connect;
        m.xBestIndex = BestIndex;
        m.xDisconnect = Disconnect;
        m.xOpen = Open;
        m.xClose = Close;
        m.xFilter = Filter;
        m.xNext = Next;
        m.xEof = Eof;
        m.xColumn = Column;
        m.xRowid = RowId;
        return m;
    }();
    return module;
}

// SQLITE_STATIC means that SQLite does not copy: `text` must point into the staged rows, which
// outlast the run, and never at a temporary.
void GiveText(sqlite3_context* context, std::string_view text) {
    // A zero-length text must not come from a null pointer: that gives NULL.
    sqlite3_result_text(context, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                        SQLITE_STATIC);
}

}  // namespace

Status RegisterStagedTable(sqlite::Database& db, const char* name, const char* columns) {
    // SQLite keeps `columns` as a bare pointer and Connect reads it later, so the string must live
    // as long as the registration. No destructor is given, so SQLite does not free it.
    if (sqlite3_create_module(db.get(), name, &Module(), const_cast<char*>(columns)) != SQLITE_OK) {
        return db.LastError(std::string("register ") + name);
    }
    return std::nullopt;
}

void BindRows(sqlite::Statement& statement, int index, const StagedRows& rows) {
    // The pointer is stored as a StagedRows one, the type Filter casts it back to. The void
    // pointer in between carries no type, so binding a derived class's pointer directly would not
    // be sound.
    statement.BindPointer(index, const_cast<StagedRows*>(&rows), kPointerType);
}

void StagedReceipts::Add(StagedReceipt row, std::string_view date) {
    // Taken before the append, so it is where this date will start. Offsets stay right when
    // `dates_` grows and moves, where views into it would not.
    row.dateAt = dates_.size();
    row.dateSize = date.size();
    dates_.append(date);
    rows_.push_back(row);
}

const StagedReceipt* StagedReceipts::Find(int64_t id) const {
    // The empty check comes first because front() and back() need a row.
    if (rows_.empty() || id < rows_.front().id || id > rows_.back().id) {
        return nullptr;
    }
    // Works only while the ids have no gaps: if the first is 100, id 103 is at index 3.
    return &rows_[static_cast<size_t>(id - rows_.front().id)];
}

void StagedReceipts::Clear() {
    // Offsets into `dates_` mean nothing without its text, so the two are cleared as one.
    rows_.clear();
    dates_.clear();
}

void StagedReceipts::Give(size_t row, int column, sqlite3_context* context) const {
    const StagedReceipt& r = rows_[row];
    const int64_t* number = nullptr;
    // The case numbers are places in the column list the table is registered with, so reordering
    // that list means reordering these.
    switch (column) {
        case 0: number = &r.fileId; break;
        case 1: number = &r.position; break;
        case 2:
            // The key is handed over without a copy, straight from the stored row.
            sqlite3_result_blob(context, r.key.data(), static_cast<int>(r.key.size()),
                                SQLITE_STATIC);
            return;
        case 3: number = &r.occurrence; break;
        case 4: number = &r.time; break;
        case 5: number = &r.approximate; break;
        case 6: GiveText(context, DateOf(r)); return;
        case 7: number = &r.itemId; break;
        case 8: number = &r.quantity; break;
        case 9: number = &r.price; break;
        case 10: number = &r.kind; break;
        case 11: number = &r.buyerId; break;
        case 12: number = &r.sellerId; break;
        case 13: number = &r.locationId; break;
        // A number past the declared columns, such as the hidden argument's, reads as NULL.
        // Returning here also keeps the null `number` from being read below.
        default: sqlite3_result_null(context); return;
    }
    sqlite3_result_int64(context, *number);
}

// Needs a list of two columns, the text and then its folded form.
void StagedTexts::Give(size_t row, int column, sqlite3_context* context) const {
    switch (column) {
        case 0: GiveText(context, rows_[row].text); return;
        case 1: GiveText(context, rows_[row].folded); return;
        default: sqlite3_result_null(context); return;
    }
}

// Needs a list of five columns in this order. Both texts are given in place, so the StagedFile
// must keep them until the run ends.
void StagedFiles::Give(size_t row, int column, sqlite3_context* context) const {
    const StagedFile& r = rows_[row];
    switch (column) {
        case 0: GiveText(context, r.path); return;
        case 1: GiveText(context, r.name); return;
        case 2: sqlite3_result_int64(context, r.size); return;
        case 3: sqlite3_result_int64(context, r.mtimeNs); return;
        case 4: sqlite3_result_int64(context, r.folderId); return;
        default: sqlite3_result_null(context); return;
    }
}

}  // namespace vendlore
