#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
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
    sqlite::Statement markGone;

    static Result<ScanStatements> Prepare(const sqlite::Database& db) {
        ScanStatements s;
        const std::pair<sqlite::Statement*, std::string_view> all[] = {
            {&s.addFile, "INSERT INTO files(path, name, size, mtime_ns) VALUES (?1, ?2, ?3, ?4)"},
            {&s.updateFile, "UPDATE files SET size = ?2, mtime_ns = ?3 WHERE id = ?1"},
            {&s.dropReceipts, "DELETE FROM receipts WHERE file_id = ?1"},
            {&s.addReceipt,
             "INSERT OR IGNORE INTO receipts(file_id, position, block_hash, occurrence, time,"
             " approximate, date, item, quantity, price, order_type, buyer, seller, location,"
             " search) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)"},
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

std::string SearchText(const ReceiptView& r) {
    std::string search = FoldCase(r.Item);
    for (const std::string_view field : {r.Buyer, r.Seller, r.Location}) {
        search += '\x1f';  // no needle crosses from one field into the next
        search += FoldCase(field);
    }
    return search;
}

// Stores one mail's receipts in place of what the file held before, all or nothing.
struct FileWrite {
    const std::string& path;
    const struct stat& info;
    const KnownFile* known;
    std::string_view mail;
};

Status StoreFile(sqlite::Database& db, ScanStatements& s, const FileWrite& file,
                 ScanReport& report) {
    int64_t added = 0;
    int64_t removed = 0;
    Status failed = sqlite::InTransaction(db, [&]() -> Status {
        int64_t fileId = 0;
        const int64_t mtimeNs = ModificationNs(file.info);
        if (file.known != nullptr) {
            fileId = file.known->id;
            s.dropReceipts.Bind(1, fileId);
            if (Status error = s.dropReceipts.Run()) {
                return error;
            }
            removed = db.Changes();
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
            s.addReceipt.Bind(1, fileId)
                .Bind(2, static_cast<int64_t>(r.Number))
                .BindBlob(3,
                          std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size()))
                .Bind(4, occurrence)
                .Bind(5, time ? *time : static_cast<int64_t>(file.info.st_mtime))
                .Bind(6, int64_t{time ? 0 : 1})
                .Bind(7, r.Date)
                .Bind(8, r.Item)
                .Bind(9, r.Quantity)
                .Bind(10, r.Price)
                .Bind(11, r.OrderType)
                .Bind(12, r.Buyer)
                .Bind(13, r.Seller)
                .Bind(14, r.Location)
                .Bind(15, SearchText(r));
            if (Status error = s.addReceipt.Run()) {
                return error;
            }
            added += db.Changes();
        }
        return std::nullopt;
    });
    if (!failed) {
        report.receiptsAdded += added;
        report.receiptsRemoved += removed;
    }
    return failed;
}

Result<std::unordered_map<std::string, KnownFile>> KnownFiles(const sqlite::Database& db) {
    Result<sqlite::Statement> query =
        sqlite::Statement::Prepare(db, "SELECT path, id, size, mtime_ns FROM files WHERE gone = 0");
    if (!query) {
        return query.error();
    }
    std::unordered_map<std::string, KnownFile> known;
    while (true) {
        Result<bool> row = query->Step();
        if (!row) {
            return row.error();
        }
        if (!*row) {
            return known;
        }
        known.emplace(std::string(query->Text(0)),
                      KnownFile{query->Int(1), query->Int(2), query->Int(3)});
    }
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
    ScanReport report;
    report.files = static_cast<int64_t>(names->size());
    std::unordered_set<std::string> listed;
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
        if (::stat(path.c_str(), &info) != 0) {
            report.failed.push_back({path, std::strerror(errno)});
        } else if (!S_ISREG(info.st_mode)) {
            report.failed.push_back({path, "not a regular file"});
        } else if (knownFile != nullptr && knownFile->size == info.st_size &&
                   knownFile->mtimeNs == ModificationNs(info)) {
            ++report.unchanged;
        } else if (Result<FileContent> mail = ReadRegularFile(path); !mail) {
            report.failed.push_back({path, mail.error().text});
        } else if (Status stored =
                       StoreFile(db, *statements, {path, info, knownFile, mail->view()}, report)) {
            report.failed.push_back({path, stored->text});
        } else {
            ++report.read;
        }
        if (progress) {
            progress(++done, report.files);
        }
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
