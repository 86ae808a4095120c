#include <ctime>
#include <limits>

#include "core/history/HistoryConnection.h"
#include "core/history/TextFold.h"

namespace vendlore {
namespace {

// Runs `sql` (which ends in the filter's clause, then `tail`) and hands every row to `visit`.
template <typename Visit>
Status EachRow(const sqlite::Database& db, const FilterSql& filter, std::string_view head,
               std::string_view tail, const std::function<void(sqlite::Statement&, int)>& bind,
               Visit visit) {
    const std::string sql = std::string(head) + filter.where + std::string(tail);
    Result<sqlite::Statement> query = sqlite::Statement::Prepare(db, sql);
    if (!query) {
        return query.error();
    }
    const int next = filter.Bind(*query);
    if (bind) {
        bind(*query, next);
    }
    while (true) {
        Result<bool> row = query->Step();
        if (!row) {
            return row.error();
        }
        if (!*row) {
            return std::nullopt;
        }
        visit(*query);
    }
}

int64_t Saturated(__int128 value) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    return value > kMax ? kMax : value < kMin ? kMin : static_cast<int64_t>(value);
}

// The local midnight that begins the day (or the week, from Monday) holding `time`.
int64_t BucketStart(int64_t time, BucketSize size) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    ::localtime_r(&t, &local);
    if (size == BucketSize::Week) {
        local.tm_mday -= (local.tm_wday + 6) % 7;
    }
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// The start of the bucket after the one starting at `start`: calendar days, so that a day of
// 23 or 25 hours still ends at midnight.
int64_t NextBucket(int64_t start, BucketSize size) {
    const std::time_t t = static_cast<std::time_t>(start);
    std::tm local{};
    ::localtime_r(&t, &local);
    local.tm_mday += size == BucketSize::Week ? 7 : 1;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

std::string_view SortKey(SalesColumn column) {
    switch (column) {
        case SalesColumn::Time: return "r.time";
        case SalesColumn::Item: return "r.item COLLATE NOCASE";
        case SalesColumn::Quantity: return "r.quantity";
        case SalesColumn::Price: return "r.price";
        case SalesColumn::OrderType: return "r.order_type";
        case SalesColumn::Buyer: return "r.buyer COLLATE NOCASE";
        case SalesColumn::Seller: return "r.seller COLLATE NOCASE";
        case SalesColumn::Location: return "r.location COLLATE NOCASE";
        case SalesColumn::MailFile: return "f.name COLLATE NOCASE";
    }
    return "r.time";
}

}  // namespace

FilterSql MakeFilterSql(const SalesFilter& filter) {
    FilterSql sql;
    sql.filter = filter;
    std::string conditions;
    int index = 1;
    const auto add = [&](std::string condition) {
        conditions += conditions.empty() ? " WHERE " : " AND ";
        conditions += condition;
    };
    if (filter.from) {
        add("r.time >= ?" + std::to_string(index++));
    }
    if (filter.to) {
        add("r.time < ?" + std::to_string(index++));
    }
    if (filter.orders == OrderKind::Sold) {
        add("r.order_type = 'Sell'");
    } else if (filter.orders == OrderKind::Bought) {
        add("r.order_type = 'Buy'");
    }
    if (!filter.text.empty()) {
        sql.foldedText = FoldCase(filter.text);
        add("instr(r.search, ?" + std::to_string(index++) + ") > 0");
        if (sql.foldedText.find('\x1f') != std::string::npos) {
            add("0");  // the separator between fields is in no field
        }
    }
    sql.where = std::move(conditions);
    return sql;
}

int FilterSql::Bind(sqlite::Statement& statement) const {
    int index = 1;
    if (filter.from) {
        statement.Bind(index++, *filter.from);
    }
    if (filter.to) {
        statement.Bind(index++, *filter.to);
    }
    if (!filter.text.empty()) {
        statement.Bind(index++, foldedText);
    }
    return index;
}

Result<SalesSummary> SalesHistory::Summary(const SalesFilter& filter) {
    SalesSummary summary;
    Status failed = EachRow(db_->db, MakeFilterSql(filter),
                            "SELECT count(*), gold_sum(r.price),"
                            " gold_sum(CASE WHEN r.order_type = 'Sell' THEN r.price END),"
                            " gold_sum(CASE WHEN r.order_type = 'Buy' THEN r.price END)"
                            " FROM receipts r",
                            "", {}, [&](sqlite::Statement& row) {
                                summary = {row.Int(0), row.Int(1), row.Int(2), row.Int(3)};
                            });
    if (failed) {
        return *failed;
    }
    return summary;
}

Result<std::vector<GoldBucket>> SalesHistory::GoldPerBucket(const SalesFilter& filter,
                                                            BucketSize size) {
    std::vector<GoldBucket> buckets;
    int64_t start = 0;
    int64_t end = 0;
    __int128 gold = 0;
    int64_t receipts = 0;
    bool started = false;
    Status failed =
        EachRow(db_->db, MakeFilterSql(filter), "SELECT r.time, r.price FROM receipts r",
                " ORDER BY r.time", {}, [&](sqlite::Statement& row) {
                    const int64_t time = row.Int(0);
                    if (!started) {
                        started = true;
                        start = BucketStart(time, size);
                        end = NextBucket(start, size);
                    }
                    while (time >= end) {
                        buckets.push_back({start, Saturated(gold), receipts});
                        gold = 0;
                        receipts = 0;
                        start = end;
                        end = NextBucket(start, size);
                    }
                    gold += row.Int(1);
                    ++receipts;
                });
    if (failed) {
        return *failed;
    }
    if (started) {
        buckets.push_back({start, Saturated(gold), receipts});
    }
    return buckets;
}

Result<std::vector<ItemTotal>> SalesHistory::TopItems(const SalesFilter& filter, int n) {
    std::vector<ItemTotal> items;
    if (n <= 0) {
        return items;
    }
    Status failed = EachRow(
        db_->db, MakeFilterSql(filter),
        "SELECT r.item, count(*), gold_sum(r.quantity), gold_sum(r.price) AS gold FROM receipts r",
        " GROUP BY r.item ORDER BY gold DESC, r.item LIMIT ?",
        [n](sqlite::Statement& query, int next) { query.Bind(next, int64_t{n}); },
        [&](sqlite::Statement& row) {
            ItemTotal total{std::string(row.Text(0)), row.Int(1), row.Int(2), row.Int(3), 0};
            if (total.quantity != 0) {
                total.averageGold =
                    static_cast<double>(total.gold) / static_cast<double>(total.quantity);
            }
            items.push_back(std::move(total));
        });
    if (failed) {
        return *failed;
    }
    return items;
}

Result<std::vector<BuyerTotal>> SalesHistory::TopBuyers(const SalesFilter& filter, int n) {
    std::vector<BuyerTotal> buyers;
    if (n <= 0) {
        return buyers;
    }
    const FilterSql sql = MakeFilterSql(filter);
    Status failed = EachRow(
        db_->db, sql, "SELECT r.buyer, count(*), gold_sum(r.price) AS gold FROM receipts r",
        std::string(sql.where.empty() ? " WHERE " : " AND ") +
            "r.buyer <> '' GROUP BY r.buyer ORDER BY gold DESC, r.buyer LIMIT ?",
        [n](sqlite::Statement& query, int next) { query.Bind(next, int64_t{n}); },
        [&](sqlite::Statement& row) {
            buyers.push_back({std::string(row.Text(0)), row.Int(1), row.Int(2)});
        });
    if (failed) {
        return *failed;
    }
    return buyers;
}

Result<std::vector<int64_t>> SalesHistory::RowIds(const SalesFilter& filter, SalesColumn column,
                                                  bool ascending) {
    const std::string_view direction = ascending ? " ASC" : " DESC";
    const std::string head = column == SalesColumn::MailFile
                                 ? "SELECT r.id FROM receipts r JOIN files f ON f.id = r.file_id"
                                 : "SELECT r.id FROM receipts r";
    // Ties go by id in the same direction, so descending is exactly ascending reversed.
    const std::string tail = " ORDER BY " + std::string(SortKey(column)) + std::string(direction) +
                             ", r.id" + std::string(direction);
    std::vector<int64_t> ids;
    Status failed = EachRow(db_->db, MakeFilterSql(filter), head, tail, {},
                            [&](sqlite::Statement& row) { ids.push_back(row.Int(0)); });
    if (failed) {
        return *failed;
    }
    return ids;
}

Result<std::vector<SalesRow>> SalesHistory::RowsById(std::span<const int64_t> ids) {
    Result<sqlite::Statement> query = sqlite::Statement::Prepare(
        db_->db,
        "SELECT r.time, r.approximate, r.date, r.item, r.quantity, r.price, r.order_type,"
        " r.buyer, r.seller, r.location, f.path"
        " FROM receipts r JOIN files f ON f.id = r.file_id WHERE r.id = ?1");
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
            sqlite::Statement& row = *query;
            const std::string_view path = row.Text(10);
            rows.push_back({id, row.Int(0), row.Int(1) != 0, std::string(row.Text(2)),
                            std::string(row.Text(3)), row.Int(4), row.Int(5),
                            std::string(row.Text(6)), std::string(row.Text(7)),
                            std::string(row.Text(8)), std::string(row.Text(9)),
                            std::string(FileNameOf(path)), std::string(path)});
        }
        query->Reset();
    }
    return rows;
}

}  // namespace vendlore
