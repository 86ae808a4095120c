// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/Sqlite.h"

#include <sqlite3.h>

#include <cctype>

namespace vendlore::sqlite {

// The connection held so far is closed first. Without the self check, assigning an object to
// itself would close the very handle it is to keep. The source is left null, so its destructor
// closes nothing.
Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        db_ = other.db_;
        other.db_ = nullptr;
    }
    return *this;
}

Database::~Database() {
    Close();
}

// Clearing the handle makes a second call harmless, so the destructor may follow an explicit
// Close.
void Database::Close() {
    if (db_ != nullptr) {
        // Statements are owned elsewhere and may still be alive: close once they are gone.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

namespace {

// "file:" and the path, each byte outside a few safe ones as %HH.
std::string FileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // The bytes are taken as unsigned: a negative char is not a valid argument for isalnum, and
    // shifted it would index before kHex. Byte 0xC3 gives "%C3": 0xC3 >> 4 is 12, 'C', and 0xC3 &
    // 15 is 3, '3'. Escaping '?', '#' and '%' keeps them part of the path, where a URI would give
    // them a meaning of their own.
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

}  // namespace

Result<Database> Database::Open(const std::string& path, int busyTimeoutMs, Access access,
                                int* failureCode) {
    sqlite3* db = nullptr;
    // There is no SQLITE_OPEN_CREATE, so a missing file is an error. NOMUTEX leaves out the
    // connection's own lock, which is why one thread at a time may use it. EXRESCODE makes calls
    // return extended codes, hence the masks with 0xFF.
    int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    std::string name = path;
    switch (access) {
        case Access::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
        case Access::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
        case Access::Immutable:
            flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            // SQLite takes `immutable` only as a URI parameter, so this mode alone needs the path
            // escaped.
            name = FileUri(path) + "?immutable=1";
            break;
    }
    const int code = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    // Wrapped before the code is looked at: SQLite mostly gives a handle even when opening fails,
    // and it must be closed. The handle also holds the message LastError reads below.
    Database opened(db);
    if (code != SQLITE_OK) {
        // The low byte of an extended code is the primary one: SQLITE_CANTOPEN_ISDIR is 526, and
        // 526 & 0xFF is 14, SQLITE_CANTOPEN.
        if (failureCode != nullptr) {
            *failureCode = code & 0xFF;
        }
        return opened.LastError("open " + path);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return opened;
}

Status Database::Execute(std::string_view sql) {
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The statement's start is enough to say which one failed.
        return LastError("run " + (text.size() > 60 ? text.substr(0, 60) + "..." : text));
    }
    return std::nullopt;
}

int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int64_t Database::Changes() const {
    return sqlite3_changes64(db_);
}

int Database::ErrorCode() const {
    // Without a handle, as after Close, the answer is SQLITE_NOMEM, in line with LastError's "out
    // of memory".
    return db_ != nullptr ? sqlite3_errcode(db_) & 0xFF : SQLITE_NOMEM;
}

bool Database::ReadOnly() const {
    // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, so only
    // 1 counts.
    return sqlite3_db_readonly(db_, "main") == 1;
}

Error Database::LastError(std::string_view doing) const {
    const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    return Error{std::string(doing) + ": " + message};
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // Finalizing a null statement does nothing, so an empty target needs no check.
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Result<Statement> Statement::Prepare(const Database& db, std::string_view sql) {
    Statement statement;
    statement.db_ = db.get();
    // The length is passed, so `sql` needs no terminating zero. With no tail pointer asked for,
    // only the first statement in `sql` is compiled. PERSISTENT tells SQLite the statement will be
    // kept and run many times.
    if (sqlite3_prepare_v3(db.get(), sql.data(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement.stmt_, nullptr) != SQLITE_OK) {
        return db.LastError("prepare");
    }
    return statement;
}

Statement& Statement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

// SQLITE_TRANSIENT has SQLite copy the bytes during the call, so the caller may drop them at once.
Statement& Statement::Bind(int index, std::string_view text) {
    // A zero-length text must not be bound from a null pointer: that binds NULL.
    sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindInPlace(int index, std::string_view text) {
    sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
    return *this;
}

Statement& Statement::BindBlobInPlace(int index, std::string_view bytes) {
    sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                        SQLITE_STATIC);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

// The null destructor leaves ownership with the caller: SQLite never frees the pointer.
Statement& Statement::BindPointer(int index, void* pointer, const char* type) {
    sqlite3_bind_pointer(stmt_, index, pointer, type, nullptr);
    return *this;
}

Result<bool> Statement::Step() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // The message is copied before the reset, and the reset ends the failed run so that the
    // statement can be bound and run again. After SQLITE_DONE there is no reset here: Run does it,
    // other callers need Reset before they bind anew.
    Error error{std::string("query: ") + sqlite3_errmsg(db_)};
    sqlite3_reset(stmt_);
    return error;
}

Status Statement::Run() {
    while (true) {
        Result<bool> row = Step();
        // A failed Step has already reset the statement.
        if (!row) {
            return row.error();
        }
        if (!*row) {
            sqlite3_reset(stmt_);
            return std::nullopt;
        }
    }
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
}

int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::Real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

// Ask this before Int, Real or Text: once a value has been converted, SQLite no longer defines the
// type it reports.
bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// The text is fetched before its length, because fetching may convert the value to UTF-8 and
// change its byte count. NULL gives an empty view, just as an empty text does; IsNull tells them
// apart.
std::string_view Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) {
        return {};
    }
    return {text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

}  // namespace vendlore::sqlite
