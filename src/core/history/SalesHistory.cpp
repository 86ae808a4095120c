#include "core/history/SalesHistory.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/files/Folders.h"
#include "core/history/HistoryConnection.h"

namespace vendlore {
namespace {

// Each step takes the schema from its index to the next; user_version is the steps applied.
constexpr std::array<std::string_view, 2> kMigrations = {
    // A file row is one mail as it stood at a path: a mail that vanished stays as a row that
    // is gone, so that a new mail at the same path gets a row (and receipts) of its own.
    "CREATE TABLE files("
    " id INTEGER PRIMARY KEY,"
    " path TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " mtime_ns INTEGER NOT NULL,"
    " gone INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX files_by_path ON files(path) WHERE gone = 0;"
    // Every item, name and location once, with its case-folded form for the text filter:
    // receipts hold numbers only, so that a pass over all of them stays short.
    "CREATE TABLE texts("
    " id INTEGER PRIMARY KEY,"
    " text TEXT NOT NULL UNIQUE,"
    " folded TEXT NOT NULL);"
    // A receipt is known by a hash of its block and how many equal blocks came before it in
    // its mail: a copied mail adds nothing, two equal sales in one mail stay two. `kind` is
    // 0 without an order type, 1 for "Buy", 2 for "Sell".
    "CREATE TABLE receipts("
    " id INTEGER PRIMARY KEY,"
    " file_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " block_hash BLOB NOT NULL,"
    " occurrence INTEGER NOT NULL,"
    " time INTEGER NOT NULL,"
    " approximate INTEGER NOT NULL,"
    " date TEXT NOT NULL,"
    " item_id INTEGER NOT NULL,"
    " quantity INTEGER NOT NULL,"
    " price INTEGER NOT NULL,"
    " kind INTEGER NOT NULL,"
    " buyer_id INTEGER NOT NULL,"
    " seller_id INTEGER NOT NULL,"
    " location_id INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX receipts_by_block ON receipts(block_hash, occurrence);"
    "CREATE INDEX receipts_by_file ON receipts(file_id);",

    // The mails that hold a receipt besides the one it is shown in (its file_id), and where:
    // a receipt stays while any mail holds it, also a mail that vanished. Most receipts are
    // in one mail only, so they need no row here.
    "CREATE TABLE other_holders("
    " receipt_id INTEGER NOT NULL,"
    " file_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " PRIMARY KEY(receipt_id, file_id)) WITHOUT ROWID;"
    "CREATE INDEX other_holders_by_file ON other_holders(file_id);"
    // Keys become XXH3-128. The blocks behind the old keys are not stored, so the old keys are
    // kept beside the new ones with their occurrence turned negative (-1 - occurrence), where
    // no new key can meet them; while any is left, a scan looks a block up by its old key too
    // and gives the receipt found its new key. Every mail still listed is read again by the
    // next scan (its size is no size): that rekeys what it holds and records every mail that
    // holds a receipt, which the old schema did not. Receipts of vanished mails keep their old
    // key and are still found by it.
    "UPDATE receipts SET occurrence = -1 - occurrence;"
    // The key index leads with the date text, which is part of the block: equal blocks still
    // meet, and since mails come mostly in the order of their dates, new keys land near each
    // other instead of all over an index larger than the processor's caches.
    "DROP INDEX receipts_by_block;"
    "CREATE UNIQUE INDEX receipts_by_block ON receipts(date, block_hash, occurrence);"
    "CREATE INDEX receipts_with_old_key ON receipts(id) WHERE occurrence < 0;"
    "UPDATE files SET size = -1 WHERE gone = 0;",
};

constexpr int kSchemaVersion = static_cast<int>(kMigrations.size());

// Every column the queries read: a file without them is not a history of ours.
constexpr std::string_view kSchemaProbe =
    "SELECT f.id, f.path, f.name, f.size, f.mtime_ns, f.gone, r.id, r.file_id, r.position,"
    " r.block_hash, r.occurrence, r.time, r.approximate, r.date, r.item_id, r.quantity,"
    " r.price, r.kind, r.buyer_id, r.seller_id, r.location_id, t.id, t.text, t.folded,"
    " h.receipt_id, h.file_id, h.position"
    " FROM files f JOIN receipts r ON r.file_id = f.id JOIN texts t ON t.id = r.item_id"
    " JOIN other_holders h ON h.receipt_id = r.id LIMIT 0";

// Why an attempt to open failed: the file itself (moved aside) or something passing (kept).
struct Attempt {
    std::unique_ptr<sqlite::Database> db;
    Error error;
    bool damaged = false;
};

Attempt Damaged(std::string reason) {
    return {nullptr, Error{std::move(reason)}, true};
}

bool IsDamage(int code) {
    switch (code) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // a schema that is not ours
        case SQLITE_READONLY:
        case SQLITE_PERM: return true;
        default: return false;
    }
}

Attempt Failed(const sqlite::Database& db, std::string_view doing) {
    return {nullptr, db.LastError(doing), IsDamage(db.ErrorCode())};
}

// The file is made here, not by SQLite, so that it is private from the first byte; its -wal
// and -shm files take the same mode from it.
Attempt PrepareFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Damaged("open " + path + ": " + std::strerror(errno));
    }
    struct stat info {};
    Attempt result;
    if (::fstat(fd, &info) != 0) {
        result = Damaged("stat " + path + ": " + std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        result = Damaged(path + ": not a regular file");
    } else if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) {
        ::fchmod(fd, 0600);
    }
    ::close(fd);
    return result;
}

Result<int64_t> ReadNumber(sqlite::Database& db, std::string_view sql) {
    Result<sqlite::Statement> statement = sqlite::Statement::Prepare(db, sql);
    if (!statement) {
        return statement.error();
    }
    Result<bool> row = statement->Step();
    if (!row) {
        return row.error();
    }
    return *row ? statement->Int(0) : 0;
}

// `code` receives SQLite's code of a failure, before the rollback clears it.
Status Migrate(sqlite::Database& db, int& code) {
    return sqlite::InTransaction(db, [&]() -> Status {
        // Read again under the write lock: another connection may have done it meanwhile.
        Result<int64_t> version = ReadNumber(db, "PRAGMA user_version");
        if (!version) {
            code = db.ErrorCode();
            return version.error();
        }
        for (int64_t step = *version; step < kSchemaVersion; ++step) {
            if (Status failed = db.Execute(kMigrations[static_cast<size_t>(step)])) {
                code = db.ErrorCode();
                return failed;
            }
        }
        return db.Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    });
}

Attempt OpenFile(const std::string& path, const HistoryOptions& options) {
    if (Attempt prepared = PrepareFile(path); prepared.damaged) {
        return prepared;
    }
    int code = SQLITE_OK;
    Result<sqlite::Database> opened = sqlite::Database::Open(path, options.busyTimeoutMs, &code);
    if (!opened) {
        return {nullptr, opened.error(), IsDamage(code)};
    }
    sqlite::Database& db = *opened;
    // Until the file proves sound, closing must not delete a -wal file that came with it: it
    // goes aside with the file.
    int persistWal = 1;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
    // The version first: a newer client's file is left exactly as it is.
    Result<int64_t> version = ReadNumber(db, "PRAGMA user_version");
    if (!version) {
        return Failed(db, "read " + path);
    }
    if (*version > kSchemaVersion) {
        return {nullptr,
                Error{path + " was written by a newer version of the client (schema " +
                      std::to_string(*version) + ")"},
                false};
    }
    if (Result<int64_t> wal = ReadNumber(db, "PRAGMA journal_mode=WAL"); !wal) {
        return Failed(db, "set up " + path);
    }
    if (db.Execute("PRAGMA synchronous=NORMAL")) {
        return Failed(db, "set up " + path);
    }
    if (*version < kSchemaVersion) {
        int code = SQLITE_OK;
        if (Status failed = Migrate(db, code)) {
            return {nullptr, Error{"set up " + path + ": " + failed->text}, IsDamage(code)};
        }
    }
    if (!sqlite::Statement::Prepare(db, kSchemaProbe)) {
        return Damaged(db.LastError("read " + path).text);
    }
    persistWal = 0;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
    return {std::make_unique<sqlite::Database>(std::move(db)), Error{}, false};
}

std::string LocalStamp(int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Keeps a damaged file beside the new one under a name that sorts by the time of the damage,
// never replacing an earlier one: "history.sqlite3.damaged-20261216-071502", then "...-2".
// Its -wal and -shm files go along with it.
Result<std::string> MoveAside(const std::string& path, int64_t when) {
    const std::string base = path + ".damaged-" + LocalStamp(when);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (Exists(target)) {
            continue;
        }
        if (::rename(path.c_str(), target.c_str()) != 0) {
            return Error{"cannot move " + path + " to " + target + ": " + std::strerror(errno)};
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            if (Exists(path + suffix)) {
                ::rename((path + suffix).c_str(), (target + suffix).c_str());
            }
        }
        return target;
    }
    return Error{"cannot move " + path + " aside: every name is taken"};
}

}  // namespace

SalesHistory::SalesHistory(std::string path, std::unique_ptr<Connection> connection)
    : path_(std::move(path)), db_(std::move(connection)) {}

SalesHistory::~SalesHistory() = default;

Result<std::unique_ptr<SalesHistory>> SalesHistory::Open(const std::string& path,
                                                         HistoryOptions options) {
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
        Result<std::string> moved = MoveAside(path, now);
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
    auto connection = std::make_unique<Connection>();
    connection->db = std::move(*attempt.db);
    std::unique_ptr<SalesHistory> history(new SalesHistory(path, std::move(connection)));
    history->notice_ = std::move(notice);
    return history;
}

Status SalesHistory::Forget(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = path + suffix;
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            return Error{"cannot delete " + file + ": " + std::strerror(errno)};
        }
    }
    return std::nullopt;
}

std::string_view FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace vendlore
