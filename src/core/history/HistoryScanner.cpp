#include "core/history/HistoryScanner.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/AbortSignal.h"
#include "core/files/LocalFile.h"
#include "core/history/HistoryStore.h"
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

// A folder entry as it was found: what the writes need, owning the bytes its receipts are
// views into.
struct ReadMail {
    enum class Found { Failed, Unchanged, Changed };
    Found found = Found::Failed;
    FileFailure file;   // for a failure its reason; the entry's path, size and time always
    bool read = false;  // whether its bytes were read (or failed to be)
    int64_t mtimeSeconds = 0;
    FileContent bytes;
    std::vector<PreparedReceipt> receipts;
};

// Stats the entry at `path`: a failure, unchanged, or changed and still to be read.
ReadMail StatEntry(const std::string& path,
                   const std::unordered_map<std::string, KnownFile>& known) {
    ReadMail mail;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        struct stat link {};
        mail.file = ::lstat(path.c_str(), &link) == 0 ? Failure(path, std::strerror(error), link)
                                                      : FileFailure{path, std::strerror(error)};
        return mail;
    }
    mail.file = Failure(path, "", info);
    if (!S_ISREG(info.st_mode)) {
        mail.file.reason = "not a regular file";
        return mail;
    }
    const auto found = known.find(path);
    mail.found = found != known.end() && found->second.size == mail.file.size &&
                         found->second.mtimeNs == mail.file.mtimeNs
                     ? ReadMail::Found::Unchanged
                     : ReadMail::Found::Changed;
    mail.mtimeSeconds = int64_t{info.st_mtime};
    return mail;
}

// Reads a changed entry's bytes and prepares its receipts.
void ReadContent(ReadMail& mail, LocalDays& days) {
    mail.read = true;
    Result<FileContent> bytes = ReadRegularFile(mail.file.path);
    if (!bytes) {
        mail.found = ReadMail::Found::Failed;
        mail.file.reason = bytes.error().text;
        return;
    }
    mail.bytes = std::move(*bytes);
    mail.receipts = PrepareReceipts(mail.bytes.view(), days);  // the buffer stays put when moved
}

ReadMail ReadEntry(const std::string& path, const std::unordered_map<std::string, KnownFile>& known,
                   LocalDays& days) {
    ReadMail mail = StatEntry(path, known);
    if (mail.found == ReadMail::Found::Changed) {
        ReadContent(mail, days);
    }
    return mail;
}

// Reads the entries on a thread of its own, in order, a few ahead of the writes, so that
// reading and parsing overlap with SQLite. The thread shares nothing with the writer but the
// queue (behind its mutex) and what neither changes while it runs: the paths and the known
// files. When no thread can be started, the entries are read when asked for.
class MailReader {
public:
    MailReader(const std::vector<std::string>& paths,
               const std::unordered_map<std::string, KnownFile>& known)
        : paths_(paths), known_(known) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // read in Next() instead
        }
    }
    ~MailReader() {
        Stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    MailReader(const MailReader&) = delete;
    MailReader& operator=(const MailReader&) = delete;

    // The next entry in order; call at most once per path.
    ReadMail Next() {
        if (!thread_.joinable()) {
            return ReadEntry(paths_[taken_++], known_, days_);
        }
        if (taken_ == mine_.size()) {
            TakeReady();
        }
        ReadMail mail = std::move(mine_[taken_]);
        ++taken_;
        return mail;
    }

    // Reads no further: the entries not taken yet are not wanted.
    void Stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        readerWakes_.notify_one();
    }

private:
    // Enough to keep the reader busy while a commit runs, and a bound on the memory held.
    static constexpr size_t kMaxReady = 64;
    static constexpr size_t kMaxReadyBytes = size_t{64} << 20;

    // Takes every entry read so far in one go: a hand-over per entry would cost a wake-up of
    // a thread per file, as much as reading an unchanged one.
    void TakeReady() {
        mine_.clear();
        taken_ = 0;
        std::unique_lock lock(mutex_);
        writerWakes_.wait(lock, [&] { return !ready_.empty(); });
        mine_.swap(ready_);
        readyBytes_ = 0;
        readerWakes_.notify_one();
    }

    void Run() {
        LocalDays days;  // the writer's are its own: none is shared
        for (const std::string& path : paths_) {
            ReadMail mail = ReadEntry(path, known_, days);
            std::unique_lock lock(mutex_);
            readerWakes_.wait(lock, [&] {
                return stopped_ || ready_.empty() ||
                       (ready_.size() < kMaxReady && readyBytes_ < kMaxReadyBytes);
            });
            if (stopped_) {
                return;
            }
            readyBytes_ += mail.bytes.view().size();
            ready_.push_back(std::move(mail));
            if (ready_.size() == 1) {
                writerWakes_.notify_one();  // it may wait for this one
            }
        }
    }

    const std::vector<std::string>& paths_;
    const std::unordered_map<std::string, KnownFile>& known_;
    std::mutex mutex_;
    std::condition_variable readerWakes_;
    std::condition_variable writerWakes_;
    std::vector<ReadMail> ready_;  // guarded by mutex_, as are the next two
    size_t readyBytes_ = 0;
    bool stopped_ = false;
    std::vector<ReadMail> mine_;  // the writer's: taken from ready_, not yet visited
    size_t taken_ = 0;            // of mine_, or of paths_ without a thread
    LocalDays days_;              // without a thread only
    std::thread thread_;          // last: started once all the rest is made
};

// Files are committed in batches of a fraction of a second: a commit per file would spend most
// of a first scan writing the same index pages again. Each file sits in a savepoint of its
// own, so it is whole or absent whatever happens, and a kill loses only the batch not yet
// committed, never anything stored before. A batch lasts at least four times as long as the
// last commit took, so that commits (which write every page the batch touched, many of them
// in a large history) stay a small part of a scan whatever its size.
class WriteBatch {
public:
    static Result<WriteBatch> Prepare(sqlite::Database& db, MailStore& store) {
        WriteBatch batch(store);
        const std::pair<sqlite::Statement*, std::string_view> all[] = {
            {&batch.begin_, "BEGIN IMMEDIATE"}, {&batch.save_, "SAVEPOINT file"},
            {&batch.release_, "RELEASE file"},  {&batch.undo_, "ROLLBACK TO file"},
            {&batch.commit_, "COMMIT"},         {&batch.rollback_, "ROLLBACK"},
        };
        for (const auto& [statement, sql] : all) {
            Result<sqlite::Statement> prepared = sqlite::Statement::Prepare(db, sql);
            if (!prepared) {
                return prepared.error();
            }
            *statement = std::move(*prepared);
        }
        return batch;
    }
    ~WriteBatch() {
        if (open_) {
            (void)rollback_.Run();
        }
    }
    WriteBatch(WriteBatch&&) = default;
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Runs `write` for one file. In a savepoint of its own (`careful`), a failure undoes that
    // file alone; without one, a failure undoes the whole batch (`lost` is set) and its files
    // must be written again, carefully. A savepoint copies every page the file touches, so
    // files go without one until one fails.
    template <typename Write>
    Status File(bool careful, bool& lost, Write write) {
        lost = false;
        if (!open_) {
            if (Status begun = begin_.Run()) {
                return begun;
            }
            open_ = true;
            started_ = std::chrono::steady_clock::now();
        }
        if (careful) {
            if (Status saved = save_.Run()) {
                return saved;
            }
        }
        Status failed = write();
        if (!failed) {
            return careful ? release_.Run() : std::nullopt;
        }
        if (careful) {
            (void)undo_.Run();
            (void)release_.Run();
        } else {
            (void)rollback_.Run();
            open_ = false;
            lost = true;
        }
        store_->MarkStale();
        return failed;
    }

    bool Due() const {
        return open_ &&
               std::chrono::steady_clock::now() - started_ >=
                   std::max<std::chrono::steady_clock::duration>(kBatchTime, 4 * lastCommit_);
    }

    // Makes the batch lasting; when that fails, none of it stays.
    Status Commit() {
        if (!open_) {
            return std::nullopt;
        }
        open_ = false;
        const auto start = std::chrono::steady_clock::now();
        if (Status failed = commit_.Run()) {
            (void)rollback_.Run();
            store_->MarkStale();
            return failed;
        }
        lastCommit_ = std::chrono::steady_clock::now() - start;
        return std::nullopt;
    }

private:
    static constexpr std::chrono::milliseconds kBatchTime{250};

    explicit WriteBatch(MailStore& store) : store_(&store) {}

    MailStore* store_;
    sqlite::Statement begin_, save_, release_, undo_, commit_, rollback_;
    bool open_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::duration lastCommit_{};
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

// One scan's visits to the folder's entries, and what they came to.
class Scanner {
public:
    Scanner(MailStore& store, WriteBatch& batch,
            const std::unordered_map<std::string, KnownFile>& known)
        : store_(store), batch_(batch), known_(known) {}

    ScanReport report;

    // Stores the entry's receipts if it is new or changed. The entry is looked at again now:
    // `ahead`, read a little earlier, is taken only if the file still stands as it did then.
    void Visit(const std::string& path, ReadMail ahead) {
        ReadMail mail = StatEntry(path, known_);
        if (mail.found == ReadMail::Found::Changed) {
            if (ahead.read && ahead.file.size == mail.file.size &&
                ahead.file.mtimeNs == mail.file.mtimeNs) {
                mail = std::move(ahead);
            } else {
                ReadContent(mail, days_);
            }
        }
        Store(mail, false);
        if (batch_.Due()) {
            Commit();
        }
    }

    // Makes the open batch lasting and counts its files; when that fails, none of them stays.
    void Commit() {
        if (Status failed = batch_.Commit()) {
            for (Pending& p : pending_) {
                p.file.reason = failed->text;
                report.failed.push_back(std::move(p.file));
            }
        } else {
            for (const Pending& p : pending_) {
                if (p.counts.alreadyStored) {
                    ++report.unchanged;
                    continue;
                }
                ++report.read;
                report.receiptsAdded += p.counts.added;
                report.receiptsRemoved += p.counts.removed;
            }
        }
        pending_.clear();
    }

private:
    // Files written in the open batch: counted once it is committed.
    struct Pending {
        FileFailure file;  // the failure to report if the batch does not last
        StoreCounts counts;
    };

    void Store(ReadMail& mail, bool careful) {
        StoreCounts counts;
        bool lost = false;
        if (mail.found == ReadMail::Found::Failed) {
            report.failed.push_back(mail.file);
        } else if (mail.found == ReadMail::Found::Unchanged) {
            ++report.unchanged;
        } else if (Status stored = batch_.File(careful, lost, [&] {
                       return store_.Store({mail.file.path, mail.file.size, mail.file.mtimeNs,
                                            mail.mtimeSeconds, mail.receipts},
                                           counts);
                   })) {
            if (lost) {
                // The batch went with it: its files again, read anew, and then this one, each
                // alone.
                std::vector<Pending> redo = std::move(pending_);
                pending_.clear();
                for (const Pending& p : redo) {
                    ReadMail again = ReadEntry(p.file.path, known_, days_);
                    Store(again, true);
                }
                Store(mail, true);
                return;
            }
            report.failed.push_back(mail.file);
            report.failed.back().reason = stored->text;
        } else {
            pending_.push_back({mail.file, counts});
        }
    }

    MailStore& store_;
    WriteBatch& batch_;
    const std::unordered_map<std::string, KnownFile>& known_;
    std::vector<Pending> pending_;
    LocalDays days_;  // for files read on this thread
};

std::vector<std::string> PathsIn(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) {
        paths.push_back(JoinPath(folder, name));
    }
    return paths;
}

// Visits every path in order until `abort` says stop.
void VisitAll(Scanner& scanner, const std::vector<std::string>& paths,
              const std::unordered_map<std::string, KnownFile>& known, const AbortSignal* abort,
              const ScanProgress& progress) {
    MailReader reader(paths, known);
    for (size_t done = 0; done < paths.size(); ++done) {
        if (abort != nullptr && abort->aborted()) {
            scanner.report.aborted = true;
            reader.Stop();
            break;
        }
        scanner.Visit(paths[done], reader.Next());
        if (progress) {
            progress(static_cast<int64_t>(done + 1), scanner.report.files);
        }
    }
    scanner.Commit();
}

// Marks the known files that are no longer listed as gone; their receipts stay.
Status MarkVanished(sqlite::Database& db, MailStore& store,
                    const std::unordered_map<std::string, KnownFile>& known,
                    const std::vector<std::string>& paths, ScanReport& report) {
    // Every file stays listed, reached or not: a file not reached has not vanished.
    const std::unordered_set<std::string> listed(paths.begin(), paths.end());
    std::vector<int64_t> gone;
    for (const auto& [path, file] : known) {
        if (!listed.contains(path)) {
            gone.push_back(file.id);
        }
    }
    if (gone.empty()) {
        return std::nullopt;
    }
    Status marked = sqlite::InTransaction(db, [&]() -> Status {
        for (const int64_t id : gone) {
            if (Status error = store.MarkGone(id)) {
                return error;
            }
        }
        return std::nullopt;
    });
    if (!marked) {
        report.vanished = static_cast<int64_t>(gone.size());
    }
    return marked;
}

}  // namespace

Result<ScanReport> HistoryScanner::Scan(const std::string& folder, const AbortSignal* abort,
                                        const ScanProgress& progress) {
    if (!store_.readOnly().empty()) {
        return Error{store_.readOnly()};  // nothing could be stored, and each file would fail alone
    }
    sqlite::Database& db = store_.db();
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
    // A scan touches the key index all over: a page cache that holds it (about 32 bytes a
    // receipt) while the scan runs saves reading and writing the same pages again; the pages
    // are taken only as they are used, and queries keep the small default.
    (void)db.Execute("PRAGMA cache_size = -65536");
    // A file's savepoint keeps its journal in memory, not in a file made and deleted in
    // /var/tmp for every mail.
    (void)db.Execute("PRAGMA temp_store = MEMORY");
    struct RestoreCache {
        sqlite::Database& db;
        ~RestoreCache() { (void)db.Execute("PRAGMA cache_size = -2000"); }
    } restoreCache{db};
    Result<WriteBatch> prepared = WriteBatch::Prepare(db, *store);
    if (!prepared) {
        return prepared.error();
    }
    Scanner scanner{*store, *prepared, *known};
    scanner.report.files = static_cast<int64_t>(names->size());
    const std::vector<std::string> paths = PathsIn(folder, *names);
    VisitAll(scanner, paths, *known, abort, progress);
    ScanReport& report = scanner.report;
    if (report.read > 0 && stored_) {
        stored_();
    }
    if (Status marked = MarkVanished(db, *store, *known, paths, report)) {
        return *marked;
    }
    return report;
}

}  // namespace vendlore
