// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Error.h"
#include "core/history/BlockHash.h"
#include "core/history/MailDate.h"
#include "core/history/Sqlite.h"
#include "core/history/StagedRows.h"
#include "core/history/StoredKeys.h"
#include "core/history/TextIds.h"
#include "core/receipts/ReceiptParser.h"

namespace vendlore {

struct MailStatements;

// A receipt with what storing it needs worked out, so that the scan can do that work on
// another thread than the writes.
struct PreparedReceipt {
    ReceiptView view;  // into the mail's bytes
    // The TextNumbers of the item, buyer, seller and location; 0 where they were not numbered.
    std::array<uint32_t, 4> textNumbers;
    BlockKey key;
    int64_t occurrence = 0;       // how many receipts before it in the mail have its key
    std::optional<int64_t> time;  // empty: its date cannot be read
};

// The receipts of `mail` in text order, as views into it; their texts numbered by `numbers`
// unless it is null.
std::vector<PreparedReceipt> PrepareReceipts(std::string_view mail, LocalDays& days,
                                             TextNumbers* numbers);

// The mail file's name: what follows the last "/" of its path.
std::string_view FileNameOf(std::string_view path);

// One mail as the scan found it.
struct MailFile {
    const std::string& path;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t mtimeSeconds = 0;  // the time of a receipt whose date cannot be read
    std::span<const PreparedReceipt> receipts;
};

struct StoreCounts {
    int64_t added = 0;
    int64_t removed = 0;
    bool alreadyStored = false;  // another connection stored this same mail meanwhile
};

// Writes mails into the history, each in place of what its path held before; for the scan.
// Every call runs inside the caller's write transaction, so what it looks up cannot change
// under it, whoever else writes to the file.
class MailStore {
public:
    // New mails are recorded in the folder of `folderId` (see RecordFolder).
    static Result<MailStore> Prepare(sqlite::Database& db, int64_t folderId);
    MailStore(MailStore&&) noexcept;
    MailStore& operator=(MailStore&&) noexcept;
    ~MailStore();

    // Stores the mail's receipts and which mail holds them. A receipt the mail no longer
    // holds is dropped only when no other mail, present or vanished, still does.
    Status Store(const MailFile& mail, StoreCounts& counts);
    Status MarkGone(int64_t fileId);

    // After a rollback: what was made since may be gone again.
    void MarkStale();

    // For a scan into a history that holds no mail yet. Keeping the key indexes up receipt by
    // receipt costs more than storing the receipts; built once at the end, they cost a fraction
    // of it. So the first transaction, if it finds no receipt stored, drops them and the keys
    // stored are kept here instead, until FinishScan() builds them again.
    void DeferIndexes() { mayDefer_ = true; }
    // Runs first in each write transaction. The indexes are made again when missing (another
    // connection's first scan dropped them, or was killed); a scan that dropped them and finds
    // them made again takes them, which hold its keys and any other connection's.
    Status BeginTransaction();
    // While the indexes are missing, the receipts of the mails stored are staged, to be stored
    // many in one statement; at the latest here, to be called before the transaction commits
    // and after each mail that must be whole or absent on its own. When it fails, the mails
    // staged are not whole.
    Status StoreStaged();
    bool Staged() const {
        return stagedReceipts_.Count() + stagedFiles_.Count() + stagedTexts_.Count() > 0;
    }
    // Builds the indexes this scan dropped, each in a transaction of its own, and calls
    // `committed` after each: what one commits can be copied into the file while the next is
    // built.
    Status FinishScan(const std::function<void()>& committed = {});
    // Makes the indexes again if they are missing (a first scan was killed), so that a scan
    // that finds nothing to store still leaves them whole.
    Status MakeMissingIndexes();

private:
    struct Found;
    struct Stored;

    explicit MailStore(sqlite::Database& db);

    Result<int64_t> TextId(std::string_view text, uint64_t hash);
    Result<int64_t> NumberedTextId(std::string_view text, uint32_t number);
    Status LoadTexts();
    Result<Found> FindFile(const std::string& path);
    Result<int64_t> FileRow(const MailFile& mail, const Found& file);
    Result<std::optional<Stored>> FindReceipt(std::string_view date, const BlockKey& key,
                                              int64_t occurrence);
    Result<std::optional<Stored>> FindKept(std::string_view date, const BlockKey& key,
                                           int64_t occurrence, uint64_t digest);
    void StopDeferring();
    Status SettleIndexes();
    Status ReadLastIds();
    Status StoreStagedRows(sqlite::Statement& insert, const StagedRows& rows, int64_t lastId);
    struct DeferralMark {
        int64_t schema = 0;
        int64_t data = 0;  // moves only when another connection commits
        bool operator==(const DeferralMark&) const = default;
    };
    Result<DeferralMark> ReadDeferralMark();
    Result<std::optional<Stored>> Rekeyed(const ReceiptView& r, const BlockKey& key,
                                          int64_t occurrence);
    Result<std::optional<Stored>> Add(const PreparedReceipt& r, int64_t fileId,
                                      int64_t mtimeSeconds, StoreCounts& counts);
    Status Release(int64_t receipt, StoreCounts& counts);
    Result<std::vector<int64_t>> TakeReceiptsOf(int64_t fileId);
    Status CheckOldKeys();
    Status StoreReceipt(const PreparedReceipt& prepared, int64_t fileId, int64_t mtimeSeconds,
                        bool hadReceipts, std::unordered_set<int64_t>& held, StoreCounts& counts);

    sqlite::Database* db_;
    int64_t folderId_ = 0;
    std::unique_ptr<MailStatements> s_;
    TextIds texts_;
    std::vector<int64_t> numberedTexts_;  // by TextNumbers; 0 where not known yet
    bool textsStale_ = true;
    // Whether receipts under schema 1's keys are left, asked once per scan.
    std::optional<bool> oldKeys_;
    bool mayDefer_ = false;
    bool dropped_ = false;    // this scan dropped the key indexes
    bool deferring_ = false;  // and they are still missing: the keys stored are in keys_
    DeferralMark droppedAt_;  // the schema and data versions that left them so
    StoredKeys keys_;
    // The rows staged while deferring, and the largest id stored or staged of each table.
    static constexpr size_t kStagedRows = 1024;
    StagedReceipts stagedReceipts_;
    StagedTexts stagedTexts_;
    StagedFiles stagedFiles_;
    int64_t lastReceiptId_ = 0;
    int64_t lastTextId_ = 0;
    int64_t lastFileId_ = 0;
};

}  // namespace vendlore
