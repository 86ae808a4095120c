// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vendlore::sqlite {

// One open connection, closed when the object goes away.
class Database {
public:
    Database() = default;
    Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Immutable: read-only, and taken to change under nobody, so SQLite needs no locks and no
    // -shm file beside it (for a file whose folder takes no writes).
    enum class Access { ReadWrite, ReadOnly, Immutable };

    // Opens the file at `path`, which must exist; a link in its place is refused. Nothing is
    // read yet: a damaged file shows on first use. On failure `failureCode` receives SQLite's
    // result code.
    static Result<Database> Open(const std::string& path, int busyTimeoutMs, Access access,
                                 int* failureCode = nullptr);

    sqlite3* get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

    // Runs statements that take no parameters and return no rows.
    Status Execute(std::string_view sql);
    // The text of the connection's last error, with what was being done in front.
    Error LastError(std::string_view doing) const;
    // The row id of the last row inserted, and the rows the last statement changed.
    int64_t LastInsertId() const;
    int64_t Changes() const;
    // SQLite's primary result code of the last failed call.
    int ErrorCode() const;
    // Whether writes are refused: opened read-only, or SQLite could open the file only so.
    bool ReadOnly() const;
    // Closes the connection now.
    void Close();

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// A prepared statement. Parameters are numbered from 1, result columns from 0; texts are bound
// as bytes, never copied into SQL text.
class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
        other.stmt_ = nullptr;
    }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    static Result<Statement> Prepare(const Database& db, std::string_view sql);

    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::string_view bytes);
    // The same without a copy, for statements run many times over: the bytes must stay as
    // they are until the statement has run, and it must be bound anew before it runs again.
    Statement& BindInPlace(int index, std::string_view text);
    Statement& BindBlobInPlace(int index, std::string_view bytes);
    Statement& BindNull(int index);
    // A pointer for an extension of ours to read back by `type` (a string that outlives the
    // statement); SQL sees NULL.
    Statement& BindPointer(int index, void* pointer, const char* type);

    // One step: a row (true), the end (false), or the error.
    Result<bool> Step();
    // Steps to the end, for statements that return no rows.
    Status Run();
    // Steps to the end, handing each row to `visit(statement)`.
    template <typename Visit>
    Status EachRow(Visit visit) {
        while (true) {
            Result<bool> row = Step();
            if (!row) {
                return row.error();
            }
            if (!*row) {
                return std::nullopt;
            }
            visit(*this);
        }
    }
    // Ready to run again; the bindings stay.
    void Reset();

    int64_t Int(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;
    // Valid until the next step or reset.
    std::string_view Text(int column) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// Prepares `sql` (no parameters) and hands each row it gives to `visit(statement)`.
template <typename Visit>
Status EachRow(const Database& db, std::string_view sql, Visit visit) {
    Result<Statement> query = Statement::Prepare(db, sql);
    if (!query) {
        return query.error();
    }
    return query->EachRow(visit);
}

// Runs `work` inside BEGIN IMMEDIATE ... COMMIT; rolls back when it fails.
template <typename Work>
Status InTransaction(Database& db, Work work) {
    if (Status begun = db.Execute("BEGIN IMMEDIATE")) {
        return begun;
    }
    if (Status failed = work()) {
        (void)db.Execute("ROLLBACK");
        return failed;
    }
    if (Status committed = db.Execute("COMMIT")) {
        (void)db.Execute("ROLLBACK");
        return committed;
    }
    return std::nullopt;
}

}  // namespace vendlore::sqlite
