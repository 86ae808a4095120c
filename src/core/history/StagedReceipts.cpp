/*
 * Lets one SQL statement read receipts straight from memory, through a read-only SQLite virtual
 * table. RegisterStagedReceipts puts the table's module on a connection, and BindStaged passes the
 * rows as a pointer parameter. SQLite then calls back: Connect and BestIndex while it plans, Open
 * and Filter to start a pass, and Eof, Column and Next for the rows. The cursor reads the rows in
 * place, so they must not change between binding and the end of the run.
 */
#include "core/history/StagedReceipts.h"

#include <sqlite3.h>

namespace vendlore {
namespace {

// What sqlite3_bind_pointer() and sqlite3_value_pointer() agree on: a pointer bound under
// another type reads as null.
constexpr const char* kPointerType = "vendlore-staged-receipts";

// The receipts table's columns but the id, which SQLite gives, then the hidden argument.
constexpr const char* kSchema =
    "CREATE TABLE x(file_id, position, block_hash, occurrence, time, approximate, date,"
    " item_id, quantity, price, kind, buyer_id, seller_id, location_id, rows HIDDEN)";
// Columns count from 0: the 14 visible ones are 0 to 13, so the hidden one is 14. This number,
// kSchema and the cases in Column must change together.
constexpr int kRowsColumn = 14;

// Allocated with sqlite3_malloc and freed without a destructor, so its members must need none.
struct Cursor {
    sqlite3_vtab_cursor base;  // first: SQLite hands this pointer back
    const StagedReceipts* rows = nullptr;
    size_t next = 0;
};

int Connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** table, char**) {
    if (const int code = sqlite3_declare_vtab(db, kSchema); code != SQLITE_OK) {
        return code;
    }
    *table = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (*table == nullptr) {
        return SQLITE_NOMEM;
    }
    **table = sqlite3_vtab{};
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
    sqlite3_free(table);
    return SQLITE_OK;
}

// Only a plan that passes the rows as the argument will do.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    for (int k = 0; k < info->nConstraint; ++k) {
        const auto& constraint = info->aConstraint[k];
        if (constraint.iColumn == kRowsColumn && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ &&
            constraint.usable) {
            // Argument numbers start at 1 here, and this one arrives as argv[0] in Filter.
            info->aConstraintUsage[k].argvIndex = 1;
            // SQLite must not check the equality again itself: the hidden column reads as NULL,
            // and a comparison with NULL would drop every row.
            info->aConstraintUsage[k].omit = 1;
            info->estimatedCost = 1;
            return SQLITE_OK;
        }
    }
    // Tells SQLite that this plan cannot be used; when no other is left, preparing the statement
    // fails.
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

Cursor& Of(sqlite3_vtab_cursor* cursor) {
    // Valid because `base` is the first member, so both have the same address.
    return *reinterpret_cast<Cursor*>(cursor);
}

int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int argc, sqlite3_value** argv) {
    Cursor& c = Of(cursor);
    // A value that is not a pointer of this type gives null, which Eof treats as no rows at all.
    c.rows = argc == 1
                 ? static_cast<const StagedReceipts*>(sqlite3_value_pointer(argv[0], kPointerType))
                 : nullptr;
    c.next = 0;
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cursor) {
    ++Of(cursor).next;
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cursor) {
    const Cursor& c = Of(cursor);
    return c.rows == nullptr || c.next >= c.rows->size();
}

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
    const Cursor& c = Of(cursor);
    // SQLite asks for columns only while Eof says false, so `next` is within the rows.
    const StagedReceipt& r = (*c.rows)[c.next];
    // The integer columns only choose a field here and share the one result call at the end; the
    // key and the date return early.
    const int64_t* number = nullptr;
    switch (column) {
        case 0: number = &r.fileId; break;
        case 1: number = &r.position; break;
        case 2:
            sqlite3_result_blob(context, r.key.data(), static_cast<int>(r.key.size()),
                                SQLITE_STATIC);
            return SQLITE_OK;
        case 3: number = &r.occurrence; break;
        case 4: number = &r.time; break;
        case 5: number = &r.approximate; break;
        case 6: {
            const std::string_view date = c.rows->DateOf(r);
            // A zero-length text must not come from a null pointer: that gives NULL.
            sqlite3_result_text(context, date.empty() ? "" : date.data(),
                                static_cast<int>(date.size()), SQLITE_STATIC);
            return SQLITE_OK;
        }
        case 7: number = &r.itemId; break;
        case 8: number = &r.quantity; break;
        case 9: number = &r.price; break;
        case 10: number = &r.kind; break;
        case 11: number = &r.buyerId; break;
        case 12: number = &r.sellerId; break;
        case 13: number = &r.locationId; break;
        // The hidden argument, column 14, ends up here.
        default: sqlite3_result_null(context); return SQLITE_OK;
    }
    sqlite3_result_int64(context, *number);
    return SQLITE_OK;
}

// The row id is the place in the pass, from 0, and not the receipt's `id`.
int RowId(sqlite3_vtab_cursor* cursor, sqlite3_int64* id) {
    *id = static_cast<sqlite3_int64>(Of(cursor).next);
    return SQLITE_OK;
}

// Eponymous only (no xCreate): it exists on every connection that registers it, and no
// CREATE VIRTUAL TABLE can store it in the file. Read only: no xUpdate.
const sqlite3_module& Module() {
    // Static because SQLite keeps the address of the module for as long as it is registered.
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

}  // namespace

void StagedReceipts::Add(StagedReceipt row, std::string_view date) {
    // An offset and not a pointer, since the append may move the string's storage. With two dates
    // of 10 bytes, the first is at 0 and the second at 10.
    row.dateAt = dates_.size();
    row.dateSize = date.size();
    dates_.append(date);
    rows_.push_back(row);
}

const StagedReceipt* StagedReceipts::Find(int64_t id) const {
    if (rows_.empty() || id < rows_.front().id || id > rows_.back().id) {
        return nullptr;
    }
    // Consecutive ids make the distance from the first id the index: with 41, 42 and 43 waiting,
    // 42 is at 1. A gap would return the wrong row.
    return &rows_[static_cast<size_t>(id - rows_.front().id)];
}

void StagedReceipts::clear() {
    // Both are emptied together, as each row's `dateAt` counts into `dates_`.
    rows_.clear();
    dates_.clear();
}

Status RegisterStagedReceipts(sqlite::Database& db) {
    if (sqlite3_create_module(db.get(), "staged_receipts", &Module(), nullptr) != SQLITE_OK) {
        return db.LastError("register staged_receipts");
    }
    return std::nullopt;
}

void BindStaged(sqlite::Statement& statement, int index, const StagedReceipts& rows) {
    // The const is cast away only because SQLite takes a plain void pointer; Filter reads it back
    // as const.
    statement.BindPointer(index, const_cast<StagedReceipts*>(&rows), kPointerType);
}

}  // namespace vendlore
