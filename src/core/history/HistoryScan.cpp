#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/AbortSignal.h"
#include "core/files/LocalFile.h"
#include "core/history/HistoryConnection.h"
#include "core/history/MailStore.h"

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

FileFailure Failure(const std::string& path, std::string reason, const struct stat& info) {
    return {path, std::move(reason), int64_t{info.st_size}, ModificationNs(info)};
}

struct KnownFile {
    int64_t id = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
};

// Files are committed in batches of a fraction of a second: a commit per file would spend most
// of a first scan writing the same index pages again. Each file sits in a savepoint of its
// own, so it is whole or absent whatever happens, and a kill loses only the batch not yet
// committed, never anything stored before.
class WriteBatch {
public:
    WriteBatch(sqlite::Database& db, MailStore& store) : db_(db), store_(store) {}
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
            store_.MarkStale();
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
            store_.MarkStale();
            return failed;
        }
        return std::nullopt;
    }

private:
    static constexpr std::chrono::milliseconds kBatchTime{250};

    sqlite::Database& db_;
    MailStore& store_;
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
    Result<MailStore> store = MailStore::Prepare(db);
    if (!store) {
        return store.error();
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
    WriteBatch batch(db, *store);
    // Files written in the open batch: counted once it is committed.
    struct Pending {
        FileFailure file;  // the failure to report if the batch does not last
        StoreCounts counts;
    };
    std::vector<Pending> pending;
    const auto commit = [&] {
        if (Status failed = batch.Commit()) {
            for (Pending& p : pending) {
                p.file.reason = failed->text;
                report.failed.push_back(std::move(p.file));
            }
        } else {
            for (const Pending& p : pending) {
                if (p.counts.alreadyStored) {
                    ++report.unchanged;
                    continue;
                }
                ++report.read;
                report.receiptsAdded += p.counts.added;
                report.receiptsRemoved += p.counts.removed;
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
        StoreCounts counts;
        if (::stat(path.c_str(), &info) != 0) {
            const int error = errno;
            struct stat link {};
            report.failed.push_back(::lstat(path.c_str(), &link) == 0
                                        ? Failure(path, std::strerror(error), link)
                                        : FileFailure{path, std::strerror(error)});
        } else if (!S_ISREG(info.st_mode)) {
            report.failed.push_back(Failure(path, "not a regular file", info));
        } else if (knownFile != nullptr && knownFile->size == info.st_size &&
                   knownFile->mtimeNs == ModificationNs(info)) {
            ++report.unchanged;
        } else if (Result<FileContent> mail = ReadRegularFile(path); !mail) {
            report.failed.push_back(Failure(path, mail.error().text, info));
        } else if (Status stored = batch.File([&] {
                       return store->Store({path, int64_t{info.st_size}, ModificationNs(info),
                                            int64_t{info.st_mtime}, mail->view()},
                                           counts);
                   })) {
            report.failed.push_back(Failure(path, stored->text, info));
        } else {
            pending.push_back({Failure(path, "", info), counts});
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
                if (Status error = store->MarkGone(id)) {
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
