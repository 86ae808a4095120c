// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/HistoryStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

#include "core/files/FileSystem.h"
#include "core/files/Folders.h"
#include "core/files/MoveAside.h"
#include "core/history/HistorySchema.h"

namespace vendlore {
namespace {

// What an attempt to open gave: a connection, or why not, the file itself (moved aside) or
// something passing or not ours to decide (kept).
struct Attempt {
    std::unique_ptr<sqlite::Database> db{};
    Error error{};
    bool damaged = false;
    std::string readOnly{};  // why the file cannot be written; empty when it can
};

Attempt Damaged(std::string reason) {
    return {.error = Error{std::move(reason)}, .damaged = true};
}

Attempt Kept(std::string reason) {
    return {.error = Error{std::move(reason)}};
}

// Codes that say the file is not a history SQLite can read as ours. A file that cannot be
// opened or written (permissions, a read-only folder) is not damaged.
bool IsDamage(int code) {
    switch (code) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // a schema that is not ours
            return true;
        default: return false;
    }
}

Attempt Failed(const sqlite::Database& db, std::string_view doing) {
    return {.error = db.LastError(doing), .damaged = IsDamage(db.ErrorCode())};
}

// Made here, not by SQLite, so that it is private from the first byte; its -wal and -shm files
// take the same mode from it. Only when nothing is at the path: then no connection has this
// file open, and closing our descriptor drops no lock of SQLite's (closing any descriptor of a
// file drops every POSIX lock the process holds on it).
Status CreateFile(const std::string& path) {
    int fd = -1;
    if (const int error =
            OpenPath(path, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600, fd)) {
        return error == EEXIST ? std::nullopt
                               : Status(Error{"create " + path + ": " + std::strerror(error)});
    }
    CloseFile(fd);
    return std::nullopt;
}

// Gives the file and its -wal and -shm files (those of ours) `mode`: group and others lose
// what an older run left them, and companions a read-only run made with the file's mode then
// take writes again. By path, never through a descriptor of ours (see CreateFile); the folder
// is private, so nobody else can put a link in their place meanwhile.
void MakeCompanionsPrivate(const std::string& path, unsigned mode) {
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
        FileFacts facts;
        if (LinkFactsOf(file, facts) == 0 && facts.kind == FileKind::Regular && facts.ours &&
            (facts.permissions & 0777) != mode) {
            SetPermissions(file, mode);
        }
    }
}

// Why we cannot write the history at `path` (LinkFactsOf gave `facts`), or nothing when we can.
// The file, its companions and its folder all take writes.
std::string WhyReadOnly(const std::string& path, const FileFacts& facts) {
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
        if (const int error = MayWrite(file, FileKind::Regular); error != 0 && error != ENOENT) {
            return file + " is read-only: " + std::strerror(error);
        }
    }
    const std::string folder = FolderOf(path);
    if (const int error = MayWrite(folder, FileKind::Folder)) {
        return folder + " is read-only: " + std::strerror(error);
    }
    if (!facts.ours) {
        return path + " belongs to another user";
    }
    return {};
}

// Looks at what is at `path` without opening it: nothing to say for a regular file (made when
// missing, private when ours), else why SQLite should not open it. `readOnly` receives why the
// file cannot be written.
std::optional<Attempt> CheckFile(const std::string& path, std::string& readOnly) {
    FileFacts facts;
    if (const int error = LinkFactsOf(path, facts)) {
        if (error != ENOENT) {
            return Kept("stat " + path + ": " + std::strerror(error));
        }
        if (Status made = CreateFile(path)) {
            return Kept(made->text);
        }
        if (const int again = LinkFactsOf(path, facts)) {
            return Kept("stat " + path + ": " + std::strerror(again));
        }
    }
    if (facts.kind != FileKind::Regular) {
        return Damaged(path + ": not a regular file");
    }
    if (facts.ours && MayWrite(path, FileKind::Regular) == 0) {
        MakeCompanionsPrivate(path, facts.permissions & 0700);
    }
    readOnly = WhyReadOnly(path, facts);
    return std::nullopt;
}

// Why a file that SQLite reads is not one to use: another program's (moved aside), a newer
// client's (kept as it is); nothing when it is ours or empty.
std::optional<Attempt> NotOurs(const std::string& path, const Identity& identity) {
    if (identity.applicationId != 0 && identity.applicationId != kApplicationId) {
        return Damaged(path + " is another program's database (application id " +
                       std::to_string(identity.applicationId) + ")");
    }
    if (identity.version == 0 && identity.objects > 0) {
        return Damaged(path + " is another program's database");
    }
    if (identity.version > kSchemaVersion) {
        return Kept(path + " was written by a newer version of the client (schema " +
                    std::to_string(identity.version) + ")");
    }
    return std::nullopt;
}

// Brings the schema up to date and marks the file as ours, then checks that it holds our
// tables, all in one transaction: a file that turns out not to be ours is left unwritten.
// `failure` receives the reason and whether the file is damaged, before the rollback clears
// SQLite's code.
Status Migrate(sqlite::Database& db, const std::string& path, Attempt& failure) {
    const auto failed = [&](std::string_view doing) -> Status {
        failure = Failed(db, doing);
        return failure.error;
    };
    return sqlite::InTransaction(db, [&]() -> Status {
        // Read again under the write lock: another connection may have done it meanwhile.
        Result<Identity> identity = ReadIdentity(db);
        if (!identity) {
            return failed("read " + path);
        }
        if (std::optional<Attempt> foreign = NotOurs(path, *identity)) {
            failure = std::move(*foreign);
            return failure.error;
        }
        if (Status added = AddSchemaFunctions(db)) {
            failure = Kept(added->text);
            return failure.error;
        }
        for (int64_t step = identity->version; step < kSchemaVersion; ++step) {
            if (db.Execute(SchemaStep(step))) {
                return failed("set up " + path);
            }
        }
        if (db.Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion)) ||
            db.Execute("PRAGMA application_id = " + std::to_string(kApplicationId))) {
            return failed("set up " + path);
        }
        if (!sqlite::Statement::Prepare(db, kSchemaProbe)) {
            return failed("read " + path);
        }
        return std::nullopt;
    });
}

// A file we cannot write is used as it is, when it is a history of ours already up to date.
Attempt UseReadOnly(sqlite::Database db, const std::string& path, const Identity& identity,
                    std::string readOnly) {
    if (identity.version < kSchemaVersion) {
        return Kept("cannot set up " + path + ": " + readOnly);
    }
    if (!sqlite::Statement::Prepare(db, kSchemaProbe)) {
        return Failed(db, "read " + path);
    }
    return {.db = std::make_unique<sqlite::Database>(std::move(db)),
            .readOnly = std::move(readOnly)};
}

// Opens the file SQLite reads at `path`, after a look at what is there; `readOnly` receives why
// it cannot be written. `code` receives SQLite's code when it cannot be opened.
Result<sqlite::Database> OpenChecked(const std::string& path, const HistoryOptions& options,
                                     std::string& readOnly, std::optional<Attempt>& refused,
                                     int& code) {
    // From the look at the path until SQLite has it open, so that another thread's CreateFile
    // cannot close a descriptor under a connection just made.
    static std::mutex opening;
    const std::lock_guard lock(opening);
    refused = CheckFile(path, readOnly);
    if (refused) {
        return refused->error;
    }
    const auto access =
        readOnly.empty() ? sqlite::Database::Access::ReadWrite : sqlite::Database::Access::ReadOnly;
    return sqlite::Database::Open(path, options.busyTimeoutMs, access, &code);
}

// Reads what the file says it is. Only reads until the file proves ours: another program's file
// is left exactly as it is.
Result<Identity> ReadIdentityOf(sqlite::Database& db, const std::string& path,
                                const HistoryOptions& options, const std::string& readOnly,
                                std::optional<Attempt>& refused) {
    Result<Identity> identity = ReadIdentity(db);
    if (!identity && !readOnly.empty() && !Exists(path + "-wal") &&
        (db.ErrorCode() == SQLITE_READONLY || db.ErrorCode() == SQLITE_CANTOPEN)) {
        // A folder that takes no writes has no room for the -shm file a reader needs. With no
        // -wal file either, everything is in the file itself: read it as one nobody changes.
        int code = SQLITE_OK;
        Result<sqlite::Database> whole = sqlite::Database::Open(
            path, options.busyTimeoutMs, sqlite::Database::Access::Immutable, &code);
        if (!whole) {
            refused = Attempt{.error = whole.error(), .damaged = IsDamage(code)};
            return whole.error();
        }
        db = std::move(*whole);
        identity = ReadIdentity(db);
    }
    return identity;
}

// Write-ahead logging, so that readers and the writer never wait for each other.
std::optional<Attempt> UseLog(sqlite::Database& db, const std::string& path) {
    if (Result<int64_t> wal = ReadNumber(db, "PRAGMA journal_mode=WAL"); !wal) {
        return Failed(db, "set up " + path);
    }
    if (db.Execute("PRAGMA synchronous=NORMAL")) {
        return Failed(db, "set up " + path);
    }
    return std::nullopt;
}

// Sets up a writable file that proved to be ours: the schema brought up to date, the journal.
std::optional<Attempt> SetUp(sqlite::Database& db, const std::string& path,
                             const Identity& identity) {
    // A new file takes its tables in the log already, without the syncs of a rollback journal.
    const bool fresh = identity.version == 0 && identity.objects == 0;
    if (fresh) {
        if (std::optional<Attempt> failed = UseLog(db, path)) {
            return failed;
        }
    }
    if (identity.version < kSchemaVersion || identity.applicationId != kApplicationId) {
        Attempt failure;
        if (Status failed = Migrate(db, path, failure)) {
            // Not begun or not committed: the file said nothing about itself.
            return failure.error.text.empty() ? Kept("set up " + path + ": " + failed->text)
                                              : std::move(failure);
        }
    } else if (!sqlite::Statement::Prepare(db, kSchemaProbe)) {
        return Failed(db, "read " + path);
    }
    return fresh ? std::nullopt : UseLog(db, path);
}

void PersistWal(sqlite::Database& db, bool persist) {
    int value = persist ? 1 : 0;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &value);
}

Attempt OpenFile(const std::string& path, const HistoryOptions& options) {
    std::string readOnly;
    std::optional<Attempt> refused;
    int code = SQLITE_OK;
    Result<sqlite::Database> opened = OpenChecked(path, options, readOnly, refused, code);
    if (refused) {
        return std::move(*refused);
    }
    if (!opened) {
        return {.error = opened.error(), .damaged = IsDamage(code)};
    }
    sqlite::Database& db = *opened;
    if (readOnly.empty() && db.ReadOnly()) {
        readOnly = path + " is read-only";
    }
    // Until the file proves sound, closing must not delete a -wal file that came with it: it
    // goes aside with the file.
    PersistWal(db, true);
    Result<Identity> identity = ReadIdentityOf(db, path, options, readOnly, refused);
    if (refused) {
        return std::move(*refused);
    }
    if (!identity) {
        return Failed(db, "read " + path);
    }
    if (std::optional<Attempt> foreign = NotOurs(path, *identity)) {
        return std::move(*foreign);
    }
    if (!readOnly.empty()) {
        return UseReadOnly(std::move(db), path, *identity, std::move(readOnly));
    }
    if (std::optional<Attempt> failed = SetUp(db, path, *identity)) {
        return std::move(*failed);
    }
    PersistWal(db, false);
    return {.db = std::make_unique<sqlite::Database>(std::move(db))};
}

}  // namespace

Result<std::unique_ptr<HistoryStore>> HistoryStore::Open(const std::string& path,
                                                         const HistoryOptions& options) {
    const std::string folder = FolderOf(path);
    if (Status made = MakeFolders(folder)) {
        return *made;
    }
    // Folders an older run left open to others are closed; a failure here stops nothing.
    for (const std::string& f : {FolderOf(folder), folder}) {
        (void)MakePrivate(f);
    }
    std::optional<HistoryNotice> notice;
    Attempt attempt = OpenFile(path, options);
    if (!attempt.db && attempt.damaged) {
        const int64_t now = options.now ? options.now() : static_cast<int64_t>(std::time(nullptr));
        Result<std::string> moved =
            MoveAside(path, static_cast<std::time_t>(now), {"-wal", "-shm"});
        if (!moved) {
            return Error{attempt.error.text + "; " + moved.error().text};
        }
        notice = HistoryNotice{
            "The sales history could not be read, so a new one is being built from the mail "
            "folder. The old file was kept as " +
                *moved + ".",
            *moved, attempt.error.text};
        attempt = OpenFile(path, options);
    }
    if (!attempt.db) {
        return attempt.error;
    }
    std::unique_ptr<HistoryStore> store(new HistoryStore(path, std::move(*attempt.db)));
    store->notice_ = std::move(notice);
    store->readOnly_ = std::move(attempt.readOnly);
    return store;
}

Status HistoryStore::Forget(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = path + suffix;
        if (const int error = RemovePath(file); error != 0 && error != ENOENT) {
            return Error{"cannot delete " + file + ": " + std::strerror(error)};
        }
    }
    return std::nullopt;
}

}  // namespace vendlore
