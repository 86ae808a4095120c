// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/HistoryScanner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/AbortSignal.h"
#include "core/files/FileSystem.h"
#include "core/files/LocalFile.h"
#include "core/history/HistoryStore.h"
#include "core/history/LogCopier.h"
#include "core/history/MailFolders.h"
#include "core/history/MailReader.h"
#include "core/history/MailStore.h"

namespace vendlore {
namespace {

// The names of the folder's ".txt" entries (the extension runs from the name's last "."),
// sorted by their bytes.
Result<std::vector<std::string>> ListMail(const std::string& folder) {
    std::vector<std::string> entries;
    if (const int code = FolderEntryNames(folder, entries)) {
        return Error{"open " + folder + ": " + std::strerror(code)};
    }
    std::vector<std::string> names;
    for (std::string& name : entries) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && std::string_view(name).substr(dot) == ".txt") {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Files are committed in batches of a fraction of a second: a commit per file would spend most
// of a first scan writing the same index pages again. Each file sits in a savepoint of its
// own, so it is whole or absent whatever happens, and a kill loses only the batch not yet
// committed, never anything stored before. A batch lasts at least four times as long as the
// last commit took, so that commits (which write every page the batch touched, many of them
// in a large history) stay a small part of a scan whatever its size.
class WriteBatch {
public:
    static Result<WriteBatch> Prepare(sqlite::Database& db, MailStore& store, LogCopier& copier) {
        WriteBatch batch(store, copier);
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
            if (Status failed = store_->BeginTransaction()) {
                (void)rollback_.Run();
                store_->MarkStale();
                return failed;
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
        if (!failed && careful) {
            // Whole or absent on its own: what it staged goes in with it. (Nothing is staged
            // before a careful file: files go carefully only after a failure undid the staging.)
            failed = store_->StoreStaged();
        }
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
        copier_->Nudge();
        return std::nullopt;
    }

private:
    static constexpr std::chrono::milliseconds kBatchTime{250};

    WriteBatch(MailStore& store, LogCopier& copier) : store_(&store), copier_(&copier) {}

    MailStore* store_;
    LogCopier* copier_;
    sqlite::Statement begin_, save_, release_, undo_, commit_, rollback_;
    bool open_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::duration lastCommit_{};
};

// The connection's settings while a scan writes, the defaults again after, and the copying of
// what it commits into the file.
class ScanSettings {
public:
    ScanSettings(sqlite::Database& db, const std::string& path) : db_(db), copier_(path) {
        // A scan touches the key index all over: a page cache that holds it (about 32 bytes a
        // receipt) while the scan runs saves reading and writing the same pages again; the
        // pages are taken only as they are used, and queries keep the small default.
        (void)db_.Execute("PRAGMA cache_size = -65536");
        // A file's savepoint keeps its journal in memory, not in a file made and deleted in
        // /var/tmp for every mail.
        (void)db_.Execute("PRAGMA temp_store = MEMORY");
        // Each batch would copy the log into the file again (syncing both) once the log holds
        // 4 MiB, so that a first scan wrote most pages three or four times: the pages go into
        // the file once the scan is done, or every 64 MiB.
        (void)db_.Execute("PRAGMA wal_autocheckpoint = 16384");
    }
    ~ScanSettings() {
        copier_.Stop();
        (void)db_.Execute("PRAGMA temp_store = DEFAULT");
        (void)db_.Execute("PRAGMA cache_size = -2000");
        (void)db_.Execute("PRAGMA wal_autocheckpoint = 1000");
        (void)db_.Execute("PRAGMA wal_checkpoint(PASSIVE)");
    }
    ScanSettings(const ScanSettings&) = delete;
    ScanSettings& operator=(const ScanSettings&) = delete;

    LogCopier& copier() { return copier_; }

    // For building indexes after the writes. SQLite sorts in one block of memory while
    // temporary files are files, and with a memory allocation per entry while they are memory;
    // what a scan sorts fits the page cache and is sorted in memory either way.
    void SortInOneBlock() { (void)db_.Execute("PRAGMA temp_store = DEFAULT"); }

private:
    sqlite::Database& db_;
    LogCopier copier_;
};

// The mails of the folder `folderId` stored and not gone: another folder's mails are not gone
// when they are not in this one.
Result<std::unordered_map<std::string, KnownFile>> KnownFiles(const sqlite::Database& db,
                                                              int64_t folderId) {
    std::unordered_map<std::string, KnownFile> known;
    Result<sqlite::Statement> query = sqlite::Statement::Prepare(
        db, "SELECT path, id, size, mtime_ns FROM files WHERE gone = 0 AND folder_id = ?1");
    if (!query) {
        return query.error();
    }
    if (Status failed = query->Bind(1, folderId).EachRow([&](sqlite::Statement& row) {
            known.emplace(std::string(row.Text(0)), KnownFile{row.Int(1), row.Int(2), row.Int(3)});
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
    void Visit(const std::string& path, MailEntry& ahead) {
        MailEntry now = StatEntry(path, known_);
        MailEntry* mail = &now;
        if (now.found == MailEntry::Found::Changed) {
            if (ahead.read && ahead.file.size == now.file.size &&
                ahead.file.mtimeNs == now.file.mtimeNs) {
                mail = &ahead;
            } else {
                // Not numbered: the numbers are the reading threads'.
                ReadContent(now, days_, nullptr);
            }
        }
        Store(*mail, false);
        if (batch_.Due()) {
            Commit();
        }
    }

    // Makes the open batch lasting and counts its files; when that fails, none of them stays.
    void Commit() {
        StoreStaged();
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

    // Stores what the batch's files staged, as a write of its own: when that fails, the batch
    // is undone and its files are written again, each alone.
    void StoreStaged() {
        if (!store_.Staged()) {
            return;
        }
        bool lost = false;
        if (batch_.File(false, lost, [&] { return store_.StoreStaged(); }) && lost) {
            WriteAgain();
        }
    }

    // The files of a batch that was undone, read anew and written each alone.
    void WriteAgain() {
        std::vector<Pending> redo = std::move(pending_);
        pending_.clear();
        for (const Pending& p : redo) {
            // Not numbered: the numbers are the reading threads'.
            MailEntry again = ReadEntry(p.file.path, known_, days_, nullptr);
            Store(again, true);
        }
    }

    void Store(MailEntry& mail, bool careful) {
        StoreCounts counts;
        bool lost = false;
        if (mail.found == MailEntry::Found::Failed) {
            report.failed.push_back(mail.file);
        } else if (mail.found == MailEntry::Found::Unchanged) {
            ++report.unchanged;
        } else if (Status stored = batch_.File(careful, lost, [&] {
                       return store_.Store({mail.file.path, mail.file.size, mail.file.mtimeNs,
                                            mail.mtimeSeconds, mail.receipts},
                                           counts);
                   })) {
            if (lost) {
                // The batch went with it: its files again, and then this one, each alone.
                WriteAgain();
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
        MailEntry ahead = reader.Next();
        scanner.Visit(paths[done], ahead);
        reader.GiveBack(std::move(ahead));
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
    Result<int64_t> folderId = RecordFolder(db, MailFolderPath(folder));
    if (!folderId) {
        return folderId.error();
    }
    Result<std::unordered_map<std::string, KnownFile>> known = KnownFiles(db, *folderId);
    if (!known) {
        return known.error();
    }
    Result<MailStore> store = MailStore::Prepare(db, *folderId);
    if (!store) {
        return store.error();
    }
    ScanSettings settings(db, store_.path());
    Result<WriteBatch> prepared = WriteBatch::Prepare(db, *store, settings.copier());
    if (!prepared) {
        return prepared.error();
    }
    if (known->empty()) {
        store->DeferIndexes();
    } else if (Status made = store->MakeMissingIndexes()) {
        return *made;
    }
    Scanner scanner{*store, *prepared, *known};
    scanner.report.files = static_cast<int64_t>(names->size());
    const std::vector<std::string> paths = PathsIn(folder, *names);
    VisitAll(scanner, paths, *known, abort, progress);
    settings.SortInOneBlock();
    const Status built = store->FinishScan([&] { settings.copier().Nudge(); });
    ScanReport& report = scanner.report;
    if (report.read > 0 && stored_) {
        stored_();
    }
    if (built) {
        return *built;
    }
    if (Status marked = MarkVanished(db, *store, *known, paths, report)) {
        return *marked;
    }
    if (!report.aborted) {
        if (Status marked = MarkFolderRead(db, *folderId)) {
            return *marked;
        }
    }
    return report;
}

}  // namespace vendlore
