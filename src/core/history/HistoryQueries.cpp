// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/HistoryQueries.h"

#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "core/history/HistoryStore.h"
#include "core/history/MailStore.h"
#include "core/system/LocalTime.h"

namespace vendlore {
namespace {

// The local midnight that begins the day (or the week, from Monday) holding `time`.
int64_t BucketStart(int64_t time, BucketSize size) {
    std::tm local = LocalTime(static_cast<std::time_t>(time));
    if (size == BucketSize::Week) {
        // tm_wday counts from Sunday as 0, so this gives the days since Monday: Wednesday (3) goes
        // back 2, Sunday (0) goes back 6. The day may drop to zero or below; mktime carries it
        // into the month before.
        local.tm_mday -= (local.tm_wday + 6) % 7;
    }
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime find out whether summer time holds at that midnight. The flag of `time` itself
    // may differ on the day of a change, or elsewhere in the week, and would shift the result by
    // an hour.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// The start of the bucket after the one starting at `start`: calendar days, so that a day of
// 23 or 25 hours still ends at midnight.
int64_t NextBucket(int64_t start, BucketSize size) {
    std::tm local = LocalTime(static_cast<std::time_t>(start));
    // May run past the end of the month: 31 January plus 1 is read by mktime as 1 February.
    local.tm_mday += size == BucketSize::Week ? 7 : 1;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// Sums per text id, most gold first (ties by text), at most `n`.
struct Total {
    // The id the sums are grouped by; ReceiptFacts::Text turns it into the text.
    int32_t text = 0;
    int64_t receipts = 0;
    Gold quantity = 0;
    Gold gold = 0;
};

// Groups the facts by the id `key` returns, leaving out those for which it returns nothing, and
// then orders only the leading `n` totals. `n` must not be negative: the cast to size_t would make
// it huge and let every total through. Both callers return early for n <= 0.
template <typename Key>
std::vector<Total> TopTotals(const std::vector<const Fact*>& facts, const ReceiptFacts& texts,
                             int n, Key key) {
    std::unordered_map<int32_t, Total> totals;
    for (const Fact* f : facts) {
        const std::optional<int32_t> id = key(*f);
        if (!id) {
            continue;
        }
        // A new id starts from a Total of zeros.
        Total& t = totals[*id];
        t.text = *id;
        ++t.receipts;
        t.quantity += f->quantity;
        t.gold += f->price;
    }
    std::vector<Total> ordered;
    ordered.reserve(totals.size());
    for (const auto& [id, total] : totals) {
        ordered.push_back(total);
    }
    const size_t count = std::min(ordered.size(), static_cast<size_t>(n));
    std::partial_sort(ordered.begin(), ordered.begin() + static_cast<ptrdiff_t>(count),
                      ordered.end(), [&](const Total& a, const Total& b) {
                          // The map's order is unspecified, so equal sums need the comparison by
                          // text to come out in a steady order.
                          return a.gold != b.gold ? a.gold > b.gold
                                                  : texts.Text(a.text) < texts.Text(b.text);
                      });
    ordered.resize(count);
    return ordered;
}

}  // namespace

// Summary, GoldPerBucket, TopItems, TopBuyers and RowIds all start here, so the same filter means
// the same receipts to each of them. The result holds pointers to facts, not copies.
Result<std::vector<const Fact*>> HistoryQueries::Select(const SalesFilter& filter) {
    return facts_.Select(store_.db(), filter);
}

// The first sum takes in every selected receipt, the other two only those of their own order code.
// Prices of 100 sold, 40 bought and 5 with neither code give 145, 100 and 40.
Result<SalesSummary> HistoryQueries::Summary(const SalesFilter& filter) {
    Result<std::vector<const Fact*>> facts = Select(filter);
    if (!facts) {
        return facts.error();
    }
    Gold gold = 0;
    Gold sold = 0;
    Gold bought = 0;
    for (const Fact* f : *facts) {
        gold += f->price;
        if (f->order == OrderCode::Sell) {
            sold += f->price;
        } else if (f->order == OrderCode::Buy) {
            bought += f->price;
        }
    }
    return SalesSummary{static_cast<int64_t>(facts->size()), gold, sold, bought};
}

// Makes one pass over the facts and closes a bucket whenever a receipt lies beyond its end. This
// relies on Select giving them oldest first; an earlier receipt coming late would be counted in
// the wrong bucket.
Result<std::vector<GoldBucket>> HistoryQueries::GoldPerBucket(const SalesFilter& filter,
                                                              BucketSize size) {
    Result<std::vector<const Fact*>> facts = Select(filter);
    if (!facts) {
        return facts.error();
    }
    std::vector<GoldBucket> buckets;
    if (facts->empty()) {
        return buckets;
    }
    int64_t start = BucketStart(facts->front()->time, size);
    int64_t end = NextBucket(start, size);
    Gold gold = 0;
    int64_t receipts = 0;
    for (const Fact* f : *facts) {  // oldest first
        // A loop, since several buckets may lie between two receipts. The empty ones are stored
        // with zeros, so the result has no gaps: receipts on Monday and Thursday give four daily
        // buckets. A receipt exactly at `end` belongs to the next bucket.
        while (f->time >= end) {
            buckets.push_back({start, gold, receipts});
            gold = 0;
            receipts = 0;
            start = end;
            end = NextBucket(start, size);
        }
        gold += f->price;
        ++receipts;
    }
    // The bucket still open after the loop. It holds at least one receipt, as an empty selection
    // has returned above.
    buckets.push_back({start, gold, receipts});
    return buckets;
}

Result<std::vector<ItemTotal>> HistoryQueries::TopItems(const SalesFilter& filter, int n) {
    std::vector<ItemTotal> items;
    // Answers before any query is made, and keeps TopTotals from getting a count below 1.
    if (n <= 0) {
        return items;
    }
    Result<std::vector<const Fact*>> facts = Select(filter);
    if (!facts) {
        return facts.error();
    }
    const ReceiptFacts& texts = facts_;
    for (const Total& t : TopTotals(*facts, texts, n,
                                    [](const Fact& f) { return std::optional<int32_t>(f.item); })) {
        items.push_back({texts.Text(t.text), t.receipts, t.quantity, t.gold});
    }
    return items;
}

Result<std::vector<BuyerTotal>> HistoryQueries::TopBuyers(const SalesFilter& filter, int n) {
    std::vector<BuyerTotal> buyers;
    if (n <= 0) {
        return buyers;
    }
    Result<std::vector<const Fact*>> facts = Select(filter);
    if (!facts) {
        return facts.error();
    }
    const ReceiptFacts& texts = facts_;
    for (const Total& t : TopTotals(*facts, texts, n, [&](const Fact& f) {
             // Receipts whose buyer text is empty are left out, though Summary counts them, so
             // these totals may add up to less than its gold.
             return texts.Text(f.buyer).empty() ? std::nullopt : std::optional<int32_t>(f.buyer);
         })) {
        buyers.push_back({texts.Text(t.text), t.receipts, t.gold});
    }
    return buyers;
}

// Returns ids alone, so that a caller can fetch the rows in pieces with RowsById, as ExportCsv
// does. Each sort column is reduced to a 64-bit number, which lets one comparison serve texts,
// times and amounts alike.
Result<std::vector<int64_t>> HistoryQueries::RowIds(const SalesFilter& filter, SalesColumn column,
                                                    bool ascending) {
    Result<std::vector<const Fact*>> selected = Select(filter);
    if (!selected) {
        return selected.error();
    }
    std::vector<const Fact*>& facts = *selected;
    if (column != SalesColumn::Time && column != SalesColumn::Quantity &&
        column != SalesColumn::Price && column != SalesColumn::OrderType) {
        // The remaining columns sort by text or file rank, and the ranks must be ready before
        // `key` reads them.
        facts_.PrepareRanks();
    }
    const ReceiptFacts& texts = facts_;
    const auto key = [&](const Fact& f) -> int64_t {
        switch (column) {
            case SalesColumn::Time: return f.time;
            case SalesColumn::Item: return texts.TextRank(f.item);
            case SalesColumn::Quantity: return f.quantity;
            case SalesColumn::Price: return f.price;
            // Sorts by the numeric code, not by the words "Buy" and "Sell".
            case SalesColumn::OrderType: return static_cast<int64_t>(f.order);
            case SalesColumn::Buyer: return texts.TextRank(f.buyer);
            case SalesColumn::Seller: return texts.TextRank(f.seller);
            case SalesColumn::Location: return texts.TextRank(f.location);
            case SalesColumn::MailFile: return texts.FileRank(f.file);
        }
        return f.time;
    };
    // Already in time order (ties by id); any other column is sorted with ties by id, so that
    // descending is exactly ascending reversed.
    if (column != SalesColumn::Time) {
        // Keys are worked out once per fact here, not anew in each comparison.
        std::vector<std::pair<int64_t, const Fact*>> keyed;
        keyed.reserve(facts.size());
        for (const Fact* f : facts) {
            keyed.emplace_back(key(*f), f);
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second->id < b.second->id;
        });
        for (size_t k = 0; k < keyed.size(); ++k) {
            facts[k] = keyed[k].second;
        }
    }
    std::vector<int64_t> ids;
    ids.reserve(facts.size());
    for (const Fact* f : facts) {
        ids.push_back(f->id);
    }
    // Reversing comes last and turns the ties as well: ids 4 and 9 with equal keys come out as 9,
    // 4.
    if (!ascending) {
        std::reverse(ids.begin(), ids.end());
    }
    return ids;
}

// Runs one prepared statement per id, so the rows follow the order of `ids`. An id without a
// receipt is skipped, not reported, so the result may be shorter than `ids` and must not be
// matched to it by position. The joins are inner ones: a receipt that lacks a text or file row is
// skipped too.
Result<std::vector<SalesRow>> HistoryQueries::RowsById(std::span<const int64_t> ids) {
    Result<sqlite::Statement> query = sqlite::Statement::Prepare(
        store_.db(),
        "SELECT r.time, r.approximate, r.date, i.text, r.quantity, r.price, r.kind, b.text,"
        " s.text, l.text, f.path FROM receipts r"
        " JOIN texts i ON i.id = r.item_id JOIN texts b ON b.id = r.buyer_id"
        " JOIN texts s ON s.id = r.seller_id JOIN texts l ON l.id = r.location_id"
        " JOIN files f ON f.id = r.file_id WHERE r.id = ?1");
    if (!query) {
        return query.error();
    }
    std::vector<SalesRow> rows;
    rows.reserve(ids.size());
    for (const int64_t id : ids) {
        query->Bind(1, id);
        Result<bool> found = query->Step();
        if (!found) {
            return found.error();
        }
        if (*found) {
            const sqlite::Statement& row = *query;
            const int64_t kind = row.Int(6);
            // Text from SQLite lasts only until the statement is stepped or reset, so each text is
            // copied into the row before Reset() below.
            const std::string_view path = row.Text(10);
            rows.push_back({id, row.Int(0), row.Int(1) != 0, std::string(row.Text(2)),
                            std::string(row.Text(3)), row.Int(4), row.Int(5),
                            kind == 1   ? "Buy"
                            : kind == 2 ? "Sell"
                                        : "",
                            std::string(row.Text(7)), std::string(row.Text(8)),
                            std::string(row.Text(9)), std::string(FileNameOf(path)),
                            std::string(path)});
        }
        // SQLite takes no new value for a statement that has been stepped until it is reset, so
        // this also runs when nothing was found.
        query->Reset();
    }
    return rows;
}

// Combines the count from the loaded facts with a flag read straight from the database.
Result<FolderOverview> HistoryQueries::Folders(const std::string& folder) {
    Result<int64_t> others = facts_.OtherFolders(store_.db(), folder);
    if (!others) {
        return others.error();
    }
    // Asked anew each time: a scan's end marks it without storing any receipt.
    Result<sqlite::Statement> read =
        sqlite::Statement::Prepare(store_.db(), "SELECT read_whole FROM folders WHERE path = ?1");
    if (!read) {
        return read.error();
    }
    Result<bool> row = read->Bind(1, folder).Step();
    if (!row) {
        return row.error();
    }
    // A folder without a row counts as not read whole; the column is looked at only when there is
    // a row.
    return FolderOverview{*others, *row && read->Int(0) != 0};
}

}  // namespace vendlore
