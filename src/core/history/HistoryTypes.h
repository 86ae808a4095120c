// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/history/Gold.h"

namespace vendlore {

// Gold: a receipt's `Price` is what changed hands for the whole receipt, all of its `Quantity`
// together (the commission line is a share of that same number). So gold sums are sums of
// prices, and the average gold per item is sum(price) / sum(quantity). Sums are exact, in
// 128 bits (see Gold.h).

enum class OrderKind {
    Both,    // every receipt, those without an order type included
    Sold,    // order type "Sell"
    Bought,  // order type "Buy"
};

// Which receipts a query covers.
struct SalesFilter {
    std::optional<int64_t> from{};  // Unix seconds, inclusive
    std::optional<int64_t> to{};    // Unix seconds, exclusive
    OrderKind orders = OrderKind::Both;
    // Matched as a substring, case-insensitively (ASCII, Latin, Greek and Cyrillic letters),
    // against item, buyer, seller and location; empty matches everything.
    std::string text{};
    // The receipts held by a mail of this folder (a MailFolderPath), vanished mails included;
    // empty: every folder's.
    std::optional<std::string> folder{};
};

// The history's mail folders as one of them sees them.
struct FolderOverview {
    int64_t otherFolders = 0;  // folders besides this one that hold receipts
    bool readWhole = false;    // a scan went through this folder to its end once

    bool operator==(const FolderOverview&) const = default;
};

struct SalesSummary {
    int64_t receipts = 0;
    Gold gold = 0;        // every receipt
    Gold soldGold = 0;    // order type "Sell"
    Gold boughtGold = 0;  // order type "Buy"

    bool operator==(const SalesSummary&) const = default;
};

enum class BucketSize { Day, Week };  // a week starts on Monday

struct GoldBucket {
    int64_t start = 0;  // Unix seconds of the bucket's first local midnight
    Gold gold = 0;
    int64_t receipts = 0;

    bool operator==(const GoldBucket&) const = default;
};

struct ItemTotal {
    std::string item;
    int64_t receipts = 0;
    Gold quantity = 0;
    Gold gold = 0;  // the average gold per item is gold / quantity, worked out where shown
};

struct BuyerTotal {
    std::string buyer;
    int64_t receipts = 0;
    Gold gold = 0;
};

// The table's columns, each one sortable.
enum class SalesColumn {
    Time,
    Item,
    Quantity,
    Price,
    OrderType,
    Buyer,
    Seller,
    Location,
    MailFile,
};

// One receipt as the table shows it.
struct SalesRow {
    int64_t id = 0;
    int64_t time = 0;          // Unix seconds
    bool approximate = false;  // time is the mail file's modification time: no date was read
    std::string date;          // the date as the mail wrote it
    std::string item;
    int64_t quantity = 0;
    int64_t price = 0;
    std::string orderType;  // "Sell", "Buy" or empty
    std::string buyer;
    std::string seller;
    std::string location;
    std::string mailFile;  // the mail file's name
    std::string mailPath;  // and its whole path

    bool operator==(const SalesRow&) const = default;
};

struct FileFailure {
    std::string path;
    std::string reason;
    // The entry as it stood then (-1: it could not be seen), to tell a new failure from the
    // same one again.
    int64_t size = -1;
    int64_t mtimeNs = -1;
};

struct ScanReport {
    int64_t files = 0;                // ".txt" entries seen
    int64_t read = 0;                 // new or changed, parsed and stored
    int64_t unchanged = 0;            // same size and modification time as last stored
    int64_t vanished = 0;             // gone since the last scan; their receipts stay
    std::vector<FileFailure> failed;  // not read now; tried again next scan
    int64_t receiptsAdded = 0;
    int64_t receiptsRemoved = 0;  // dropped: no mail holds them any more
    bool aborted = false;         // stopped between two files; what was stored stays
};

// Called between files: files done, files in the listing.
using ScanProgress = std::function<void(int64_t done, int64_t total)>;

// What opening found, told to the user in plain words.
struct HistoryNotice {
    std::string text;     // e.g. "The sales history could not be read. It was kept as ..."
    std::string movedTo;  // where the old file now is
    std::string reason;   // the error that made it unreadable
};

struct HistoryOptions {
    // Local time for the name of a damaged file moved aside; empty: the clock's.
    std::function<int64_t()> now;
    // How long a statement waits for another connection's write to end.
    int busyTimeoutMs = 5000;
};

}  // namespace vendlore
