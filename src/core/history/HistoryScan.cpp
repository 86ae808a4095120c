#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/AbortSignal.h"
#include "core/files/LocalFile.h"
#include "core/history/BlockHash.h"
#include "core/history/HistoryConnection.h"
#include "core/history/MailDate.h"
#include "core/history/TextFold.h"
#include "core/receipts/ReceiptParser.h"

namespace vendlore {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names of the folder's ".txt" entries (the extension runs from the name's last "."),
// sorted by their bytes.
Result<std::vector<std::string>> ListMail(const std::string& folder) {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        return Error{"open " + folder + ": " + std::strerror(errno)};
    }
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                return Error{"read " + folder + ": " + std::strerror(errno)};
            }
            break;
        }
        const std::string_view name = entry->d_name;
        const size_t dot = name.rfind('.');
        if (dot != std::string_view::npos && name.substr(dot) == ".txt") {
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

int64_t ModificationNs(const struct stat& info) {
#ifdef __APPLE__
    const timespec& t = info.st_mtimespec;
#else
    const timespec& t = info.st_mtim;
#endif
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct KnownFile {
    int64_t id = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
};

// The statements of one scan, prepared once.
struct ScanStatements {
    sqlite::Statement addFile;
    sqlite::Statement updateFile;
    sqlite::Statement dropReceipts;
    sqlite::Statement addReceipt;
    sqlite::Statement addText;
    sqlite::Statement markGone;

    static Result<ScanStatements> Prepare(const sqlite::Database& db) {
        ScanStatements s;
        const std::pair<sqlite::Statement*, std::string_view> all[] = {
            {&s.addFile, "INSERT INTO files(path, name, size, mtime_ns) VALUES (?1, ?2, ?3, ?4)"},
            {&s.updateFile, "UPDATE files SET size = ?2, mtime_ns = ?3 WHERE id = ?1"},
            {&s.dropReceipts, "DELETE FROM receipts WHERE file_id = ?1"},
            {&s.addReceipt,
             "INSERT OR IGNORE INTO receipts(file_id, position, block_hash, occurrence, time,"
             " approximate, date, item_id, quantity, price, kind, buyer_id, seller_id,"
             " location_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"},
            {&s.addText, "INSERT INTO texts(text, folded) VALUES (?1, ?2)"},
            {&s.markGone, "UPDATE files SET gone = 1 WHERE id = ?1"},
        };
        for (const auto& [statement, sql] : all) {
            Result<sqlite::Statement> prepared = sqlite::Statement::Prepare(db, sql);
            if (!prepared) {
                return prepared.error();
            }
            *statement = std::move(*prepared);
        }
        return s;
    }
};

// The ids of the texts stored so far, and new ones made as they first appear.
class TextIds {
public:
    Result<int64_t> Id(sqlite::Database& db, sqlite::Statement& add, std::string_view text) {
        if (stale_) {
            if (Status failed = Load(db)) {
                return *failed;
            }
        }
        if (const auto found = ids_.find(text); found != ids_.end()) {
            return found->second;
        }
        add.Bind(1, text).Bind(2, FoldCase(text));
        if (Status failed = add.Run()) {
            return *failed;
        }
        const int64_t id = db.LastInsertId();
        ids_.emplace(std::string(text), id);
        return id;
    }

    // After a rollback: what was made since may be gone again.
    void MarkStale() { stale_ = true; }

private:
    Status Load(sqlite::Database& db) {
        ids_.clear();
        if (Status failed =
                sqlite::EachRow(db, "SELECT text, id FROM texts", [&](sqlite::Statement& row) {
                    ids_.emplace(std::string(row.Text(0)), row.Int(1));
                })) {
            return failed;
        }
        stale_ = false;
        return std::nullopt;
    }

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_map<std::string, int64_t, Hash, std::equal_to<>> ids_;
    bool stale_ = true;
};

int64_t KindOf(std::string_view orderType) {
    const OrderCode code = orderType == "Buy"    ? OrderCode::Buy
                           : orderType == "Sell" ? OrderCode::Sell
                                                 : OrderCode::None;
    return static_cast<int64_t>(code);
}

// Stores one mail's receipts in place of what the file held before, all or nothing.
struct FileWrite {
    const std::string& path;
    const struct stat& info;
    const KnownFile* known;
    std::string_view mail;
};

struct FileCounts {
    int64_t added = 0;
    int64_t removed = 0;
};

Status StoreFile(sqlite::Database& db, ScanStatements& s, TextIds& texts, const FileWrite& file,
                 FileCounts& counts) {
    int64_t fileId = 0;
    const int64_t mtimeNs = ModificationNs(file.info);
    if (file.known != nullptr) {
        fileId = file.known->id;
        s.dropReceipts.Bind(1, fileId);
        if (Status error = s.dropReceipts.Run()) {
            return error;
        }
        counts.removed = db.Changes();
        s.updateFile.Bind(1, fileId).Bind(2, int64_t{file.info.st_size}).Bind(3, mtimeNs);
        if (Status error = s.updateFile.Run()) {
            return error;
        }
    } else {
        s.addFile.Bind(1, file.path)
            .Bind(2, FileNameOf(file.path))
            .Bind(3, int64_t{file.info.st_size})
            .Bind(4, mtimeNs);
        if (Status error = s.addFile.Run()) {
            return error;
        }
        fileId = db.LastInsertId();
    }
    const MailReceipts receipts = FindReceipts(file.mail);
    std::map<std::array<uint8_t, 16>, int64_t> seen;
    for (size_t k = 0; k < receipts.size(); ++k) {
        const ReceiptView r = receipts[k];
        const std::array<uint8_t, 16> hash = BlockHash(r.Raw);
        const int64_t occurrence = seen[hash]++;
        const std::optional<int64_t> time = ReadMailDate(r.Date);
        int64_t textIds[4] = {};
        const std::string_view fields[4] = {r.Item, r.Buyer, r.Seller, r.Location};
        for (size_t f = 0; f < 4; ++f) {
            Result<int64_t> id = texts.Id(db, s.addText, fields[f]);
            if (!id) {
                return id.error();
            }
            textIds[f] = *id;
        }
        s.addReceipt.Bind(1, fileId)
            .Bind(2, static_cast<int64_t>(r.Number))
            .BindBlob(3, std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size()))
            .Bind(4, occurrence)
            .Bind(5, time ? *time : static_cast<int64_t>(file.info.st_mtime))
            .Bind(6, int64_t{time ? 0 : 1})
            .Bind(7, r.Date)
            .Bind(8, textIds[0])
            .Bind(9, r.Quantity)
            .Bind(10, r.Price)
            .Bind(11, KindOf(r.OrderType))
            .Bind(12, textIds[1])
            .Bind(13, textIds[2])
            .Bind(14, textIds[3]);
        if (Status error = s.addReceipt.Run()) {
            return error;
        }
        counts.added += db.Changes();
    }
    return std::nullopt;
}

// Files are committed in batches of a fraction of a second: a commit per file would spend most
// of a first scan writing the same index pages again. Each file sits in a savepoint of its
// own, so it is whole or absent whatever happens, and a kill loses only the batch not yet
// committed, never anything stored before.
class WriteBatch {
public:
    WriteBatch(sqlite::Database& db, TextIds& texts) : db_(db), texts_(texts) {}
    ~WriteBatch() {
        if (open_) {
            (void)db_.Execute("ROLLBACK");
        }
    }
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Runs `write` for one file; when it fails, only that file is undone.
    template <typename Write>
    Status File(Write write) {
        if (!open_) {
            if (Status begun = db_.Execute("BEGIN IMMEDIATE")) {
                return begun;
            }
            open_ = true;
            started_ = std::chrono::steady_clock::now();
        }
        if (Status saved = db_.Execute("SAVEPOINT file")) {
            return saved;
        }
        if (Status failed = write()) {
            (void)db_.Execute("ROLLBACK TO file");
            (void)db_.Execute("RELEASE file");
            texts_.MarkStale();
            return failed;
        }
        return db_.Execute("RELEASE file");
    }

    bool Due() const { return open_ && std::chrono::steady_clock::now() - started_ >= kBatchTime; }

    // Makes the batch lasting; when that fails, none of it stays.
    Status Commit() {
        if (!open_) {
            return std::nullopt;
        }
        open_ = false;
        if (Status failed = db_.Execute("COMMIT")) {
            (void)db_.Execute("ROLLBACK");
            texts_.MarkStale();
            return failed;
        }
        return std::nullopt;
    }

private:
    static constexpr std::chrono::milliseconds kBatchTime{250};

    sqlite::Database& db_;
    TextIds& texts_;
    bool open_ = false;
    std::chrono::steady_clock::time_point started_;
};

Result<std::unordered_map<std::string, KnownFile>> KnownFiles(const sqlite::Database& db) {
    std::unordered_map<std::string, KnownFile> known;
    if (Status failed =
            sqlite::EachRow(db, "SELECT path, id, size, mtime_ns FROM files WHERE gone = 0",
                            [&](sqlite::Statement& row) {
                                known.emplace(std::string(row.Text(0)),
                                              KnownFile{row.Int(1), row.Int(2), row.Int(3)});
                            })) {
        return *failed;
    }
    return known;
}

}  // namespace

Result<ScanReport> SalesHistory::Scan(const std::string& folder, const AbortSignal* abort,
                                      const ScanProgress& progress) {
    sqlite::Database& db = db_->db;
    Result<std::vector<std::string>> names = ListMail(folder);
    if (!names) {
        return names.error();
    }
    Result<std::unordered_map<std::string, KnownFile>> known = KnownFiles(db);
    if (!known) {
        return known.error();
    }
    Result<ScanStatements> statements = ScanStatements::Prepare(db);
    if (!statements) {
        return statements.error();
    }
    // A scan touches the indexes all over: a larger page cache while it runs saves reading
    // and writing the same pages again; queries keep the small default.
    (void)db.Execute("PRAGMA cache_size = -16384");
    struct RestoreCache {
        sqlite::Database& db;
        ~RestoreCache() { (void)db.Execute("PRAGMA cache_size = -2000"); }
    } restoreCache{db};
    ScanReport report;
    report.files = static_cast<int64_t>(names->size());
    std::unordered_set<std::string> listed;
    TextIds texts;
    WriteBatch batch(db, texts);
    // Files written in the open batch: counted once it is committed.
    std::vector<std::pair<std::string, FileCounts>> pending;
    const auto commit = [&] {
        if (Status failed = batch.Commit()) {
            for (const auto& [path, counts] : pending) {
                report.failed.push_back({path, failed->text});
            }
        } else {
            for (const auto& [path, counts] : pending) {
                ++report.read;
                report.receiptsAdded += counts.added;
                report.receiptsRemoved += counts.removed;
            }
        }
        pending.clear();
    };
    int64_t done = 0;
    for (const std::string& name : *names) {
        const std::string path = JoinPath(folder, name);
        listed.insert(path);
        if (abort != nullptr && abort->aborted()) {
            report.aborted = true;
            continue;  // still listed: a file not reached has not vanished
        }
        struct stat info {};
        const auto found = known->find(path);
        const KnownFile* knownFile = found != known->end() ? &found->second : nullptr;
        FileCounts counts;
        if (::stat(path.c_str(), &info) != 0) {
            report.failed.push_back({path, std::strerror(errno)});
        } else if (!S_ISREG(info.st_mode)) {
            report.failed.push_back({path, "not a regular file"});
        } else if (knownFile != nullptr && knownFile->size == info.st_size &&
                   knownFile->mtimeNs == ModificationNs(info)) {
            ++report.unchanged;
        } else if (Result<FileContent> mail = ReadRegularFile(path); !mail) {
            report.failed.push_back({path, mail.error().text});
        } else if (Status stored = batch.File([&] {
                       return StoreFile(db, *statements, texts,
                                        {path, info, knownFile, mail->view()}, counts);
                   })) {
            report.failed.push_back({path, stored->text});
        } else {
            pending.emplace_back(path, counts);
        }
        if (batch.Due()) {
            commit();
        }
        if (progress) {
            progress(++done, report.files);
        }
    }
    commit();
    if (report.read > 0) {
        db_->facts.Invalidate();  // its own commits do not show in the data version
    }
    std::vector<int64_t> gone;
    for (const auto& [path, file] : *known) {
        if (!listed.contains(path)) {
            gone.push_back(file.id);
        }
    }
    if (!gone.empty()) {
        Status marked = sqlite::InTransaction(db, [&]() -> Status {
            for (const int64_t id : gone) {
                statements->markGone.Bind(1, id);
                if (Status error = statements->markGone.Run()) {
                    return error;
                }
            }
            return std::nullopt;
        });
        if (marked) {
            return *marked;
        }
        report.vanished = static_cast<int64_t>(gone.size());
    }
    return report;
}

}  // namespace vendlore
