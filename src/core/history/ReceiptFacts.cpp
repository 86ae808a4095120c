// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/ReceiptFacts.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "core/history/TextFold.h"

namespace vendlore {
namespace {

// Answers filters, folder counts and sort ranks from vectors indexed by database id instead of
// queries over receipts. Select and OtherFolders first call Refresh, which reloads when the file's
// version moved or the last load is not valid; Load then reads texts, files, folders and receipts
// inside one read transaction. Text and the rank calls do not refresh, so they answer for the last
// load. A load empties the ranks, so PrepareRanks has to run after it and before ranks are
// compared.
const std::string kNoText;

// Leaves bytes outside A to Z alone, so UTF-8 sequences pass through whole and the locale plays no
// part.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte order with ASCII letters compared without case.
bool LessIgnoringAsciiCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        // Where char is signed, bytes from 0x80 up would be negative and sort before the ASCII
        // letters.
        const auto x = static_cast<unsigned char>(AsciiLower(a[k]));
        const auto y = static_cast<unsigned char>(AsciiLower(b[k]));
        if (x != y) {
            return x < y;
        }
    }
    // When one name is the start of the other, the shorter comes first. Equal names give false, as
    // std::sort requires.
    return a.size() < b.size();
}

// Ranks of `names` (by id) in the order above; names equal but for ASCII case share a rank.
std::vector<int32_t> Ranks(const std::vector<std::string>& names) {
    // Sorts ids rather than names, then hands out ranks along the sorted ids. The names {"",
    // "bow", "Axe", "axe"} get the ranks {0, 2, 1, 1}.
    std::vector<int32_t> ids(names.size());
    std::iota(ids.begin(), ids.end(), 0);
    std::sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
        return LessIgnoringAsciiCase(names[static_cast<size_t>(a)], names[static_cast<size_t>(b)]);
    });
    std::vector<int32_t> ranks(names.size(), 0);
    int32_t rank = 0;
    for (size_t k = 0; k < ids.size(); ++k) {
        // In sorted order the previous name is either less or equal, so the rank rises only where
        // a new name starts.
        if (k > 0 && LessIgnoringAsciiCase(names[static_cast<size_t>(ids[k - 1])],
                                           names[static_cast<size_t>(ids[k])])) {
            ++rank;
        }
        ranks[static_cast<size_t>(ids[k])] = rank;
    }
    return ranks;
}

// Ids in a table are small numbers in practice; one beyond this is not ours.
constexpr int64_t kMaxId = std::numeric_limits<int32_t>::max() - 1;

// An id out of range becomes 0, so a negative one cannot turn into a huge index once cast to
// size_t.
int32_t SmallId(int64_t id) {
    return id >= 0 && id <= kMaxId ? static_cast<int32_t>(id) : 0;
}

// SQLite changes this number when another connection commits, not for commits made on `db` itself;
// those need Invalidate.
Result<int64_t> DataVersion(sqlite::Database& db) {
    int64_t version = -1;
    Status failed = sqlite::EachRow(db, "PRAGMA data_version",
                                    [&](sqlite::Statement& row) { version = row.Int(0); });
    if (failed) {
        return *failed;
    }
    return version;
}

}  // namespace

Status ReceiptFacts::Refresh(sqlite::Database& db) {
    // Read before the transaction begins: a commit that slips in between is loaded under the older
    // version, which costs one more reload later but is never missed.
    Result<int64_t> version = DataVersion(db);
    if (!version) {
        return version.error();
    }
    if (valid_ && *version == dataVersion_) {
        return std::nullopt;
    }
    // One read transaction, so that receipts, texts and files agree with each other.
    if (Status begun = db.Execute("BEGIN")) {
        return begun;
    }
    Status loaded = Load(db);
    (void)db.Execute("COMMIT");
    // The transaction is ended before this check, so a failed load does not leave it open. The
    // vectors may be half filled by then, hence valid_ goes false and the next call reloads even
    // at the same version.
    if (loaded) {
        valid_ = false;
        return loaded;
    }
    valid_ = true;
    dataVersion_ = *version;
    return std::nullopt;
}

Status ReceiptFacts::Load(sqlite::Database& db) {
    facts_.clear();
    // Slot 0 starts as the empty text, which is what an id turned to 0 refers to.
    texts_.assign(1, std::string());
    if (Status failed =
            sqlite::EachRow(db, "SELECT id, text FROM texts", [&](sqlite::Statement& row) {
                const size_t id = static_cast<size_t>(SmallId(row.Int(0)));
                // Grows to fit the id, whatever order the rows come in. With 3 slots, id 7 makes
                // 8, and ids without a row stay empty.
                if (id >= texts_.size()) {
                    texts_.resize(id + 1);
                }
                texts_[id] = std::string(row.Text(1));
            })) {
        return failed;
    }
    fileNames_.assign(1, std::string());
    fileFolders_.assign(1, 0);
    if (Status failed = sqlite::EachRow(
            db, "SELECT id, name, folder_id FROM files", [&](sqlite::Statement& row) {
                const size_t id = static_cast<size_t>(SmallId(row.Int(0)));
                if (id >= fileNames_.size()) {
                    fileNames_.resize(id + 1);
                    fileFolders_.resize(id + 1, 0);
                }
                fileNames_[id] = std::string(row.Text(1));
                fileFolders_[id] = SmallId(row.Int(2));
            })) {
        return failed;
    }
    // Has to come before the pass over facts_ below, which marks entries in the holdsReceipts_
    // that this call sizes.
    if (Status failed = LoadFolders(db)) {
        return failed;
    }
    if (Status failed = sqlite::EachRow(
            db,
            "SELECT id, time, price, quantity, item_id, buyer_id, seller_id, location_id,"
            " file_id, kind FROM receipts",
            [&](sqlite::Statement& row) {
                const int64_t kind = row.Int(9);
                // The values follow the order of Fact's fields. A kind other than 1 or 2 counts as
                // no order type.
                facts_.push_back({row.Int(0), row.Int(1), row.Int(2), row.Int(3),
                                  SmallId(row.Int(4)), SmallId(row.Int(5)), SmallId(row.Int(6)),
                                  SmallId(row.Int(7)), SmallId(row.Int(8)),
                                  kind == 1   ? OrderCode::Buy
                                  : kind == 2 ? OrderCode::Sell
                                              : OrderCode::None});
            })) {
        return failed;
    }
    // Select's binary searches depend on this order. The id settles equal times, since std::sort
    // promises nothing about ties.
    std::sort(facts_.begin(), facts_.end(), [](const Fact& a, const Fact& b) {
        return a.time != b.time ? a.time < b.time : a.id < b.id;
    });
    for (const Fact& f : facts_) {
        const size_t folder = static_cast<size_t>(FolderOf(f.file));
        if (folder < holdsReceipts_.size()) {
            holdsReceipts_[folder] = true;
        }
    }
    // Ranks and matches are indexed by the ids of the previous load, so they are dropped here and
    // worked out again when asked for.
    textRanks_.clear();
    fileRanks_.clear();
    matchingValid_ = false;
    return std::nullopt;
}

// Cuts the time range by binary search, then tests folder, order type and text on what is left.
// The pointers returned lead into facts_ and hold only until the next reload.
Result<std::vector<const Fact*>> ReceiptFacts::Select(sqlite::Database& db,
                                                      const SalesFilter& filter) {
    if (Status failed = Refresh(db)) {
        return *failed;
    }
    // The texts that hold the filter text; a receipt matches when one of its four does. The
    // page asks several times with the same text: the last answer is kept.
    if (!filter.text.empty() && (matchingValid_ ? filter.text != matchingText_ : true)) {
        // instr looks for the text literally, so "%" and "_" are not wildcards as they would be
        // with LIKE.
        Result<sqlite::Statement> query =
            sqlite::Statement::Prepare(db, "SELECT id FROM texts WHERE instr(folded, ?1) > 0");
        if (!query) {
            return query.error();
        }
        query->Bind(1, FoldCase(filter.text));
        matching_.assign(texts_.size(), false);
        // Lowered before the bits are filled, so that a query failing halfway is not kept as an
        // answer.
        matchingValid_ = false;
        if (Status failed = query->EachRow([&](sqlite::Statement& row) {
                const size_t id = static_cast<size_t>(SmallId(row.Int(0)));
                // The query runs after the load's transaction, so it can return texts stored
                // since; ids past the loaded ones are skipped.
                if (id < matching_.size()) {
                    matching_[id] = true;
                }
            })) {
            return *failed;
        }
        matchingText_ = filter.text;
        matchingValid_ = true;
    }
    const std::vector<bool>& matching = matching_;
    const auto matches = [&](int32_t id) {
        return static_cast<size_t>(id) < matching.size() && matching[static_cast<size_t>(id)];
    };
    // Oldest first: the time range is a slice.
    auto begin = facts_.cbegin();
    auto end = facts_.cend();
    // `from` is included and `to` is not: with 100 and 200, times 100 and 150 are kept and 200 is
    // left out. The second search starts at `begin`, so a `to` earlier than `from` gives an empty
    // slice.
    if (filter.from) {
        begin = std::lower_bound(begin, end, *filter.from,
                                 [](const Fact& f, int64_t t) { return f.time < t; });
    }
    if (filter.to) {
        end = std::lower_bound(begin, end, *filter.to,
                               [](const Fact& f, int64_t t) { return f.time < t; });
    }
    // A folder not recorded holds nothing.
    std::optional<int32_t> folder;
    if (filter.folder) {
        const auto known = folderIds_.find(*filter.folder);
        if (known == folderIds_.end()) {
            return std::vector<const Fact*>{};
        }
        folder = known->second;
    }
    std::vector<const Fact*> selected;
    selected.reserve(static_cast<size_t>(end - begin));
    for (auto f = begin; f != end; ++f) {
        if (folder && !HeldIn(*f, *folder)) {
            continue;
        }
        // Sold and Bought both leave out receipts without an order type; other values of `orders`
        // let them through.
        if ((filter.orders == OrderKind::Sold && f->order != OrderCode::Sell) ||
            (filter.orders == OrderKind::Bought && f->order != OrderCode::Buy)) {
            continue;
        }
        if (!filter.text.empty() && !matches(f->item) && !matches(f->buyer) &&
            !matches(f->seller) && !matches(f->location)) {
            continue;
        }
        selected.push_back(&*f);
    }
    return selected;
}

Status ReceiptFacts::LoadFolders(sqlite::Database& db) {
    folderIds_.clear();
    holdsReceipts_.assign(1, false);
    if (Status failed =
            sqlite::EachRow(db, "SELECT id, path FROM folders", [&](sqlite::Statement& row) {
                const int32_t id = SmallId(row.Int(0));
                folderIds_.emplace(std::string(row.Text(1)), id);
                if (static_cast<size_t>(id) >= holdsReceipts_.size()) {
                    holdsReceipts_.resize(static_cast<size_t>(id) + 1, false);
                }
            })) {
        return failed;
    }
    alsoHeldIn_.clear();
    // Holders in the same folder as the receipt's own mail are left out, as FolderOf already
    // covers them. Two mails in one other folder give a repeated entry, which does not change what
    // HeldIn answers.
    return sqlite::EachRow(
        db,
        "SELECT h.receipt_id, o.folder_id FROM other_holders h JOIN files o ON o.id = h.file_id"
        " JOIN receipts r ON r.id = h.receipt_id JOIN files f ON f.id = r.file_id"
        " WHERE o.folder_id != f.folder_id",
        [&](sqlite::Statement& row) {
            const int32_t folder = SmallId(row.Int(1));
            alsoHeldIn_.emplace(row.Int(0), folder);
            if (static_cast<size_t>(folder) < holdsReceipts_.size()) {
                holdsReceipts_[static_cast<size_t>(folder)] = true;
            }
        });
}

int32_t ReceiptFacts::FolderOf(int32_t file) const {
    return static_cast<size_t>(file) < fileFolders_.size() ? fileFolders_[static_cast<size_t>(file)]
                                                           : 0;
}

bool ReceiptFacts::HeldIn(const Fact& fact, int32_t folder) const {
    if (FolderOf(fact.file) == folder) {
        return true;
    }
    const auto [first, last] = alsoHeldIn_.equal_range(fact.id);
    return std::any_of(first, last, [&](const auto& held) { return held.second == folder; });
}

// A folder not recorded gets -1, which equals no index, so nothing is left out of the count. Index
// 0 is skipped because it stands for no known folder. If 1, 2 and 4 hold receipts and `folder` is
// 2, the result is 2.
Result<int64_t> ReceiptFacts::OtherFolders(sqlite::Database& db, const std::string& folder) {
    if (Status failed = Refresh(db)) {
        return *failed;
    }
    const auto known = folderIds_.find(folder);
    const int32_t own = known == folderIds_.end() ? -1 : known->second;
    int64_t others = 0;
    for (size_t id = 1; id < holdsReceipts_.size(); ++id) {
        others += holdsReceipts_[id] && static_cast<int32_t>(id) != own ? 1 : 0;
    }
    return others;
}

void ReceiptFacts::PrepareRanks() {
    // Once loaded, texts_ has at least slot 0, so empty ranks mean they were not worked out since.
    // Both lists are built together and this one check covers them.
    if (textRanks_.empty()) {
        textRanks_ = Ranks(texts_);
        fileRanks_ = Ranks(fileNames_);
    }
}

// The reference can go stale with the next reload. An id outside the table gives kNoText, which
// outlives the call.
const std::string& ReceiptFacts::Text(int32_t id) const {
    return static_cast<size_t>(id) < texts_.size() ? texts_[static_cast<size_t>(id)] : kNoText;
}

// Gives 0 for an unknown id, and for all ids until PrepareRanks has run, so that a sort would see
// only ties.
int32_t ReceiptFacts::TextRank(int32_t id) const {
    return static_cast<size_t>(id) < textRanks_.size() ? textRanks_[static_cast<size_t>(id)] : 0;
}

int32_t ReceiptFacts::FileRank(int32_t id) const {
    return static_cast<size_t>(id) < fileRanks_.size() ? fileRanks_[static_cast<size_t>(id)] : 0;
}

}  // namespace vendlore
