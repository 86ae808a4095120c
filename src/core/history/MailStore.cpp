// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/MailStore.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/history/BlockHash.h"
#include "core/history/HistorySchema.h"
#include "core/history/MailStatements.h"
#include "core/history/ReceiptFacts.h"
#include "core/history/TextFold.h"
#include "core/receipts/ReceiptParser.h"

namespace vendlore {
namespace {

int64_t KindOf(std::string_view orderType) {
    const OrderCode code = orderType == "Buy"    ? OrderCode::Buy
                           : orderType == "Sell" ? OrderCode::Sell
                                                 : OrderCode::None;
    return static_cast<int64_t>(code);
}

std::string_view Bytes(const BlockKey& key) {
    return {reinterpret_cast<const char*>(key.data()), key.size()};
}

// The first column of the statement's first row, if it gives one; ready to run again after.
Result<std::optional<int64_t>> FirstInt(sqlite::Statement& query) {
    Result<bool> row = query.Step();
    if (!row) {
        return row.error();
    }
    const std::optional<int64_t> value = *row ? std::optional<int64_t>(query.Int(0)) : std::nullopt;
    query.Reset();
    return value;
}

// Schema 1 kept its keys with the occurrence turned negative (see the migration).
int64_t OldOccurrence(int64_t occurrence) {
    return -1 - occurrence;
}

// How many receipts before each in the mail have its key: by sorting, with no allocation per
// receipt and no search that grows with the mail.
void CountOccurrences(std::vector<PreparedReceipt>& prepared) {
    std::vector<uint32_t> order(prepared.size());
    for (size_t k = 0; k < order.size(); ++k) {
        order[k] = static_cast<uint32_t>(k);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return prepared[a].key != prepared[b].key ? prepared[a].key < prepared[b].key : a < b;
    });
    for (size_t k = 1; k < order.size(); ++k) {
        PreparedReceipt& now = prepared[order[k]];
        const PreparedReceipt& before = prepared[order[k - 1]];
        if (now.key == before.key) {
            now.occurrence = before.occurrence + 1;
        }
    }
}

// The receipt's texts: item, buyer, seller, location.
std::array<std::string_view, 4> TextsOf(const ReceiptView& r) {
    return {r.Item, r.Buyer, r.Seller, r.Location};
}

// Numbers the receipts' texts, each text's slot asked for a few receipts ahead: the texts of
// one receipt lie all over the table.
void NumberTexts(std::vector<PreparedReceipt>& prepared, TextNumbers& numbers) {
    constexpr size_t kAhead = 4;
    using Hashes = std::array<uint64_t, 4>;
    const auto hashesOf = [&](size_t k) {
        Hashes hashes{};
        const std::array<std::string_view, 4> texts = TextsOf(prepared[k].view);
        for (size_t f = 0; f < texts.size(); ++f) {
            hashes[f] = TextIds::Hash(texts[f]);
            numbers.Prefetch(hashes[f]);
        }
        return hashes;
    };
    std::array<Hashes, kAhead> ahead{};  // of the receipts k to k + kAhead - 1, by k % kAhead
    for (size_t k = 0; k < std::min(kAhead, prepared.size()); ++k) {
        ahead[k] = hashesOf(k);
    }
    for (size_t k = 0; k < prepared.size(); ++k) {
        const Hashes hashes = ahead[k % kAhead];
        if (k + kAhead < prepared.size()) {
            ahead[k % kAhead] = hashesOf(k + kAhead);
        }
        const std::array<std::string_view, 4> texts = TextsOf(prepared[k].view);
        for (size_t f = 0; f < texts.size(); ++f) {
            prepared[k].textNumbers[f] = numbers.Of(texts[f], hashes[f]);
        }
    }
}

}  // namespace

std::string_view FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<PreparedReceipt> PrepareReceipts(std::string_view mail, LocalDays& days,
                                             TextNumbers* numbers) {
    const MailReceipts receipts = FindReceipts(mail);
    std::vector<PreparedReceipt> prepared;
    prepared.reserve(receipts.size());
    for (size_t k = 0; k < receipts.size(); ++k) {
        const ReceiptView r = receipts[k];
        prepared.push_back({r, {}, BlockHash(r.Raw), 0, ReadMailDate(r.Date, days)});
    }
    CountOccurrences(prepared);
    if (numbers != nullptr) {
        NumberTexts(prepared, *numbers);
    }
    return prepared;
}

struct MailStore::Found {
    int64_t id = 0;  // 0: no mail of that path is stored
    int64_t size = 0;
    int64_t mtimeNs = 0;
};

MailStore::MailStore(sqlite::Database& db) : db_(&db), s_(std::make_unique<MailStatements>()) {}
MailStore::MailStore(MailStore&&) noexcept = default;
MailStore& MailStore::operator=(MailStore&&) noexcept = default;
MailStore::~MailStore() = default;

Result<MailStore> MailStore::Prepare(sqlite::Database& db, int64_t folderId) {
    Result<MailStatements> statements = MailStatements::Prepare(db);
    if (!statements) {
        return statements.error();
    }
    MailStore store(db);
    store.folderId_ = folderId;
    *store.s_ = std::move(*statements);
    return store;
}

void MailStore::MarkStale() {
    textsStale_ = true;
    numberedTexts_.clear();
    oldKeys_.reset();
    // The keys of the receipts undone are among those kept: the indexes are made again instead.
    StopDeferring();
}

void MailStore::StopDeferring() {
    deferring_ = false;
    keys_.Clear();
    stagedReceipts_.Clear();
    stagedTexts_.Clear();
    stagedFiles_.Clear();
}

Status MailStore::BeginTransaction() {
    if (Status failed = SettleIndexes()) {
        return failed;
    }
    return deferring_ ? ReadLastIds() : std::nullopt;
}

// Only this scan writes while it defers (see SettleIndexes), so the ids after the largest one
// stored are free.
Status MailStore::ReadLastIds() {
    for (auto [statement, last] :
         {std::pair{&s_->lastReceiptId, &lastReceiptId_}, std::pair{&s_->lastTextId, &lastTextId_},
          std::pair{&s_->lastFileId, &lastFileId_}}) {
        Result<std::optional<int64_t>> found = FirstInt(*statement);
        if (!found) {
            return found.error();
        }
        *last = found->value_or(0);
    }
    return std::nullopt;
}

// A scan that dropped the indexes knows its keys are all the keys only while no other connection
// has committed since: one of ours makes the indexes again first (and may drop them anew for a
// first scan of its own), but an older client stores receipts this scan would not know of.
Status MailStore::SettleIndexes() {
    const bool mayDefer = std::exchange(mayDefer_, false);
    if (deferring_) {
        Result<DeferralMark> mark = ReadDeferralMark();
        if (!mark) {
            return mark.error();
        }
        if (*mark == droppedAt_) {
            return std::nullopt;
        }
        StopDeferring();
    }
    Result<bool> made = ReceiptIndexesMade(*db_);
    if (!made) {
        return made.error();
    }
    if (!*made) {
        return MakeReceiptIndexes(*db_);
    }
    if (!mayDefer) {
        return std::nullopt;
    }
    Result<std::optional<int64_t>> any = FirstInt(s_->anyReceipt);
    if (!any) {
        return any.error();
    }
    if (any->value_or(1) != 0) {
        return std::nullopt;
    }
    if (Status failed = DropReceiptIndexes(*db_)) {
        return failed;
    }
    Result<DeferralMark> mark = ReadDeferralMark();
    if (!mark) {
        return mark.error();
    }
    droppedAt_ = *mark;
    dropped_ = deferring_ = true;
    return std::nullopt;
}

Result<MailStore::DeferralMark> MailStore::ReadDeferralMark() {
    Result<int64_t> schema = ReadNumber(*db_, "PRAGMA schema_version");
    if (!schema) {
        return schema.error();
    }
    // Changes only when another connection commits.
    Result<int64_t> data = ReadNumber(*db_, "PRAGMA data_version");
    if (!data) {
        return data.error();
    }
    return DeferralMark{*schema, *data};
}

Status MailStore::MakeMissingIndexes() {
    Result<bool> made = ReceiptIndexesMade(*db_);
    if (!made) {
        return made.error();
    }
    return *made ? std::nullopt
                 : sqlite::InTransaction(*db_, [&] { return MakeReceiptIndexes(*db_); });
}

Status MailStore::FinishScan(const std::function<void()>& committed) {
    if (!dropped_) {
        return std::nullopt;
    }
    dropped_ = false;
    StopDeferring();
    for (const std::string_view sql : ReceiptIndexStatements()) {
        if (Status failed = sqlite::InTransaction(*db_, [&] { return db_->Execute(sql); })) {
            return failed;
        }
        if (committed) {
            committed();
        }
    }
    return std::nullopt;
}

Status MailStore::LoadTexts() {
    texts_.Clear();
    if (Status failed =
            sqlite::EachRow(*db_, "SELECT text, id FROM texts", [&](sqlite::Statement& row) {
                const std::string_view text = row.Text(0);
                texts_.Add(text, TextIds::Hash(text), row.Int(1));
            })) {
        return failed;
    }
    textsStale_ = false;
    return std::nullopt;
}

// Texts are never deleted, so an id once known stays right; one that another connection made
// meanwhile is found rather than made twice.
Result<int64_t> MailStore::TextId(std::string_view text, uint64_t hash) {
    if (textsStale_) {
        if (Status failed = LoadTexts()) {
            return *failed;
        }
    }
    if (const std::optional<int64_t> found = texts_.Find(text, hash)) {
        return *found;
    }
    if (deferring_) {
        // No one else has stored a text meanwhile, so the table knows every one.
        stagedTexts_.Add(text, FoldCase(text));
        texts_.Add(text, hash, ++lastTextId_);
        return lastTextId_;
    }
    s_->addText.Bind(1, text).Bind(2, FoldCase(text));
    if (Status failed = s_->addText.Run()) {
        return *failed;
    }
    int64_t id = db_->LastInsertId();
    if (db_->Changes() == 0) {
        Result<std::optional<int64_t>> made = FirstInt(s_->findText.Bind(1, text));
        if (!made) {
            return made.error();
        }
        if (!*made) {
            return Error{"text not stored: " + std::string(text)};
        }
        id = **made;
    }
    texts_.Add(text, hash, id);
    return id;
}

Result<int64_t> MailStore::NumberedTextId(std::string_view text, uint32_t number) {
    if (number < numberedTexts_.size() && numberedTexts_[number] != 0) {
        return numberedTexts_[number];
    }
    Result<int64_t> id = TextId(text, TextIds::Hash(text));
    if (id && number != 0) {
        if (number >= numberedTexts_.size()) {
            numberedTexts_.resize(std::max<size_t>(2 * numberedTexts_.size(), number + 1));
        }
        numberedTexts_[number] = *id;
    }
    return id;
}

Result<MailStore::Found> MailStore::FindFile(const std::string& path) {
    sqlite::Statement& query = s_->findFile.Bind(1, path);
    Result<bool> row = query.Step();
    if (!row) {
        return row.error();
    }
    Found found;
    if (*row) {
        found = {query.Int(0), query.Int(1), query.Int(2)};
    }
    query.Reset();
    return found;
}

// The mail's row, new or updated.
Result<int64_t> MailStore::FileRow(const MailFile& mail, const Found& file) {
    if (file.id == 0 && deferring_) {
        stagedFiles_.Add(mail.path, FileNameOf(mail.path), mail.size, mail.mtimeNs, folderId_);
        return ++lastFileId_;
    }
    if (file.id == 0) {
        s_->addFile.Bind(1, mail.path)
            .Bind(2, FileNameOf(mail.path))
            .Bind(3, mail.size)
            .Bind(4, mail.mtimeNs)
            .Bind(5, folderId_);
        if (Status error = s_->addFile.Run()) {
            return *error;
        }
        return db_->LastInsertId();
    }
    s_->updateFile.Bind(1, file.id).Bind(2, mail.size).Bind(3, mail.mtimeNs);
    if (Status error = s_->updateFile.Run()) {
        return *error;
    }
    return file.id;
}

// The mail `receipt` is shown in no longer holds it: it goes when no other mail holds it, else
// it is shown in one that does.
Status MailStore::Release(int64_t receipt, StoreCounts& counts) {
    sqlite::Statement& next = s_->nextHolder.Bind(1, receipt);
    Result<bool> row = next.Step();
    if (!row) {
        return row.error();
    }
    if (!*row) {
        next.Reset();
        if (Status error = s_->dropReceipt.Bind(1, receipt).Run()) {
            return error;
        }
        counts.removed += db_->Changes();
        return std::nullopt;
    }
    const int64_t holder = next.Int(0);
    const int64_t position = next.Int(1);
    next.Reset();
    if (Status error = s_->moveReceipt.Bind(1, receipt).Bind(2, holder).Bind(3, position).Run()) {
        return error;
    }
    return s_->dropLink.Bind(1, receipt).Bind(2, holder).Run();
}

// A stored receipt: its id and the mail it is shown in.
struct MailStore::Stored {
    int64_t id = 0;
    int64_t fileId = 0;
};

Result<std::optional<MailStore::Stored>> MailStore::FindReceipt(std::string_view date,
                                                                const BlockKey& key,
                                                                int64_t occurrence) {
    sqlite::Statement& query =
        s_->findReceipt.BindInPlace(1, date).BindBlobInPlace(2, Bytes(key)).Bind(3, occurrence);
    Result<bool> row = query.Step();
    if (!row) {
        return row.error();
    }
    std::optional<Stored> found;
    if (*row) {
        found = Stored{query.Int(0), query.Int(1)};
    }
    query.Reset();
    return found;
}

// The receipt stored in this scan under the key, found by the keys kept while the indexes are
// missing.
Result<std::optional<MailStore::Stored>> MailStore::FindKept(std::string_view date,
                                                             const BlockKey& key,
                                                             int64_t occurrence, uint64_t digest) {
    std::optional<Stored> found;
    Status failed;
    keys_.Find(digest, [&](int64_t id) {
        if (const StagedReceipt* row = stagedReceipts_.Find(id)) {
            if (row->key == key && row->occurrence == occurrence &&
                stagedReceipts_.DateOf(*row) == date) {
                found = Stored{id, row->fileId};
            }
            return found.has_value();
        }
        sqlite::Statement& query = s_->isReceipt.Bind(1, id)
                                       .BindInPlace(2, date)
                                       .BindBlobInPlace(3, Bytes(key))
                                       .Bind(4, occurrence);
        Result<bool> row = query.Step();
        if (!row) {
            failed = row.error();
        } else if (*row) {
            found = Stored{id, query.Int(0)};
        }
        query.Reset();
        return failed || found;
    });
    if (failed) {
        return *failed;
    }
    return found;
}

// The receipts shown in the mail of `fileId` until now; its links as another holder are
// dropped, to be made anew.
Result<std::vector<int64_t>> MailStore::TakeReceiptsOf(int64_t fileId) {
    MailStatements& s = *s_;
    std::vector<int64_t> previous;
    if (fileId == 0) {
        return previous;
    }
    if (Status failed = s.receiptsOfFile.Bind(1, fileId).EachRow(
            [&](sqlite::Statement& row) { previous.push_back(row.Int(0)); })) {
        return *failed;
    }
    s.receiptsOfFile.Reset();
    if (Status error = s.dropLinksOfFile.Bind(1, fileId).Run()) {
        return *error;
    }
    return previous;
}

Status MailStore::CheckOldKeys() {
    if (!oldKeys_) {
        Result<std::optional<int64_t>> any = FirstInt(s_->anyOldKey);
        if (!any) {
            return any.error();
        }
        oldKeys_ = any->value_or(0) != 0;
    }
    return std::nullopt;
}

// Stores one receipt of the mail `fileId` or links it to it; `held` receives the receipts
// still shown in this mail when it had some before (`hadReceipts`).
Status MailStore::StoreReceipt(const PreparedReceipt& prepared, int64_t fileId,
                               int64_t mtimeSeconds, bool hadReceipts,
                               std::unordered_set<int64_t>& held, StoreCounts& counts) {
    MailStatements& s = *s_;
    const ReceiptView& r = prepared.view;
    const BlockKey& key = prepared.key;
    const int64_t occurrence = prepared.occurrence;
    const int64_t position = static_cast<int64_t>(r.Number);
    Result<std::optional<Stored>> stored = std::optional<Stored>();
    if (*oldKeys_) {
        stored = Rekeyed(r, key, occurrence);
    }
    if (stored && !*stored) {
        stored = Add(prepared, fileId, mtimeSeconds, counts);
    }
    if (!stored) {
        return stored.error();
    }
    if (!*stored) {
        return Error{"receipt " + std::to_string(position) + " could not be stored"};
    }
    const Stored& receipt = **stored;
    if (receipt.fileId != fileId) {
        Status linked = s.addLink.Bind(1, receipt.id).Bind(2, fileId).Bind(3, position).Run();
        if (linked) {
            return linked;
        }
    } else if (hadReceipts) {
        held.insert(receipt.id);
        Status moved = s.setPosition.Bind(1, receipt.id).Bind(2, fileId).Bind(3, position).Run();
        if (moved) {
            return moved;
        }
    }
    return std::nullopt;
}

Status MailStore::Store(const MailFile& mail, StoreCounts& counts) {
    // While deferring, no one else has stored a mail, and each path comes once in a scan (the
    // index on the path would refuse it a second time).
    Result<Found> current = deferring_ ? Found{} : FindFile(mail.path);
    if (!current) {
        return current.error();
    }
    if (current->id != 0 && current->size == mail.size && current->mtimeNs == mail.mtimeNs) {
        counts.alreadyStored = true;
        return std::nullopt;
    }
    Result<std::vector<int64_t>> previous = TakeReceiptsOf(current->id);
    if (!previous) {
        return previous.error();
    }
    Result<int64_t> fileId = FileRow(mail, *current);
    if (!fileId) {
        return fileId.error();
    }
    if (Status failed = CheckOldKeys()) {
        return failed;
    }
    std::unordered_set<int64_t> held;
    // What a deferring scan reads of a receipt is asked for ahead: the receipt as prepared and
    // its date in the mail's bytes, which the reading thread has in its cache, not this one,
    // and then its key's slot and its texts' ids.
    constexpr size_t kAhead = 4;
    const auto prefetch = [&](size_t k) {
        if (!deferring_) {
            return;
        }
        if (k + kAhead < mail.receipts.size()) {
            const char* const bytes = reinterpret_cast<const char*>(&mail.receipts[k + kAhead]);
            for (size_t line = 0; line < sizeof(PreparedReceipt); line += 64) {
                __builtin_prefetch(bytes + line);
            }
        }
        if (k < mail.receipts.size()) {
            const PreparedReceipt& next = mail.receipts[k];
            keys_.Prefetch(StoredKeys::Digest(next.key, next.occurrence));
            __builtin_prefetch(next.view.Date.data());
            for (const uint32_t number : next.textNumbers) {
                if (number < numberedTexts_.size()) {
                    __builtin_prefetch(&numberedTexts_[number]);
                }
            }
        }
    };
    for (size_t k = 0; k < kAhead; ++k) {
        prefetch(k);
    }
    for (size_t k = 0; k < mail.receipts.size(); ++k) {
        prefetch(k + kAhead);
        const PreparedReceipt& prepared = mail.receipts[k];
        if (Status failed = StoreReceipt(prepared, *fileId, mail.mtimeSeconds, !previous->empty(),
                                         held, counts)) {
            return failed;
        }
    }
    if (stagedReceipts_.Count() >= kStagedRows) {
        if (Status failed = StoreStaged()) {
            return failed;
        }
    }
    for (const int64_t receipt : *previous) {
        if (!held.contains(receipt)) {
            if (Status error = Release(receipt, counts)) {
                return error;
            }
        }
    }
    return std::nullopt;
}

// The receipt of the new key, or one that still has the block's key of schema 1 (given the
// new key now); nothing when neither is stored.
Result<std::optional<MailStore::Stored>> MailStore::Rekeyed(const ReceiptView& r,
                                                            const BlockKey& key,
                                                            int64_t occurrence) {
    Result<std::optional<Stored>> found = FindReceipt(r.Date, key, occurrence);
    if (!found || *found) {
        return found;
    }
    found = FindReceipt(r.Date, LegacyBlockHash(r.Raw), OldOccurrence(occurrence));
    if (found && *found) {
        s_->giveNewKey.Bind(1, (*found)->id).BindBlob(2, Bytes(key)).Bind(3, occurrence);
        if (Status error = s_->giveNewKey.Run()) {
            return *error;
        }
    }
    return found;
}

// Stores the receipt unless its key is stored already; either way, the receipt of the key.
Result<std::optional<MailStore::Stored>> MailStore::Add(const PreparedReceipt& prepared,
                                                        int64_t fileId, int64_t mtimeSeconds,
                                                        StoreCounts& counts) {
    const ReceiptView& r = prepared.view;
    const BlockKey& key = prepared.key;
    const std::optional<int64_t>& time = prepared.time;
    const uint64_t digest = deferring_ ? StoredKeys::Digest(key, prepared.occurrence) : 0;
    if (deferring_) {
        Result<std::optional<Stored>> kept = FindKept(r.Date, key, prepared.occurrence, digest);
        if (!kept || *kept) {
            return kept;
        }
    }
    int64_t textIds[4] = {};
    const std::array<std::string_view, 4> fields = TextsOf(r);
    for (size_t f = 0; f < fields.size(); ++f) {
        Result<int64_t> text = NumberedTextId(fields[f], prepared.textNumbers[f]);
        if (!text) {
            return text.error();
        }
        textIds[f] = *text;
    }
    if (deferring_) {
        // No index holds its key, so nothing stored can clash with it: the row waits to be
        // stored with others, and its key is kept at once.
        const int64_t id = ++lastReceiptId_;
        stagedReceipts_.Add({.id = id,
                             .fileId = fileId,
                             .position = static_cast<int64_t>(r.Number),
                             .key = key,
                             .occurrence = prepared.occurrence,
                             .time = time ? *time : mtimeSeconds,
                             .approximate = time ? 0 : 1,
                             .itemId = textIds[0],
                             .quantity = r.Quantity,
                             .price = r.Price,
                             .kind = KindOf(r.OrderType),
                             .buyerId = textIds[1],
                             .sellerId = textIds[2],
                             .locationId = textIds[3]},
                            r.Date);
        ++counts.added;
        keys_.Add(digest, id);
        return std::optional<Stored>(Stored{id, fileId});
    }
    sqlite::Statement& add = s_->addReceipt;
    // Bound in place: the mail and its prepared receipts outlive this run.
    add.Bind(1, fileId)
        .Bind(2, static_cast<int64_t>(r.Number))
        .BindBlobInPlace(3, Bytes(key))
        .Bind(4, prepared.occurrence)
        .Bind(5, time ? *time : mtimeSeconds)
        .Bind(6, int64_t{time ? 0 : 1})
        .BindInPlace(7, r.Date)
        .Bind(8, textIds[0])
        .Bind(9, r.Quantity)
        .Bind(10, r.Price)
        .Bind(11, KindOf(r.OrderType))
        .Bind(12, textIds[1])
        .Bind(13, textIds[2])
        .Bind(14, textIds[3]);
    if (Status error = add.Run()) {
        return *error;
    }
    if (db_->Changes() > 0) {
        ++counts.added;
        const int64_t id = db_->LastInsertId();
        if (deferring_) {
            keys_.Add(digest, id);
        }
        return std::optional<Stored>(Stored{id, fileId});
    }
    return FindReceipt(r.Date, key, prepared.occurrence);  // stored already, by another mail
}

Status MailStore::StoreStaged() {
    Status failed = StoreStagedRows(s_->addStagedTexts, stagedTexts_, lastTextId_);
    if (!failed) {
        failed = StoreStagedRows(s_->addStagedFiles, stagedFiles_, lastFileId_);
    }
    if (!failed) {
        failed = StoreStagedRows(s_->addStagedReceipts, stagedReceipts_, lastReceiptId_);
    }
    stagedTexts_.Clear();
    stagedFiles_.Clear();
    stagedReceipts_.Clear();
    return failed;
}

// Stores `rows` in one statement. SQLite gives each new row the id after the largest, in the
// order inserted, which is what their ids were counted on: the last id given proves it (a row
// given another would leave it different), and with it the ids kept for them. Ids given here
// would cost SQLite a search of the table for each.
Status MailStore::StoreStagedRows(sqlite::Statement& insert, const StagedRows& rows,
                                  int64_t lastId) {
    if (rows.Count() == 0) {
        return std::nullopt;
    }
    BindRows(insert, 1, rows);
    if (Status failed = insert.Run()) {
        return failed;
    }
    if (db_->Changes() != static_cast<int64_t>(rows.Count()) || db_->LastInsertId() != lastId) {
        return Error{"rows stored under other ids than counted on"};
    }
    return std::nullopt;
}

Status MailStore::MarkGone(int64_t fileId) {
    return s_->markGone.Bind(1, fileId).Run();
}

}  // namespace vendlore
