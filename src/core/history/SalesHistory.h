#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"

namespace vendlore {

class AbortSignal;

// Gold: a receipt's `Price` is what changed hands for the whole receipt, all of its `Quantity`
// together (the commission line is a share of that same number). So gold sums are sums of
// prices, and the average gold per item is sum(price) / sum(quantity). Sums saturate at the
// limits of a 64-bit integer instead of wrapping.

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
};

struct SalesSummary {
    int64_t receipts = 0;
    int64_t gold = 0;        // every receipt
    int64_t soldGold = 0;    // order type "Sell"
    int64_t boughtGold = 0;  // order type "Buy"

    bool operator==(const SalesSummary&) const = default;
};

enum class BucketSize { Day, Week };  // a week starts on Monday

struct GoldBucket {
    int64_t start = 0;  // Unix seconds of the bucket's first local midnight
    int64_t gold = 0;
    int64_t receipts = 0;

    bool operator==(const GoldBucket&) const = default;
};

struct ItemTotal {
    std::string item;
    int64_t receipts = 0;
    int64_t quantity = 0;
    int64_t gold = 0;
    double averageGold = 0;  // gold / quantity; 0 when the quantity is 0
};

struct BuyerTotal {
    std::string buyer;
    int64_t receipts = 0;
    int64_t gold = 0;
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

// The local archive of every receipt ever seen in the mail folder, kept in one SQLite file.
// One object is one connection: use it from one thread at a time. Several objects on the same
// file (a scanning worker and a querying one) work side by side. The first query reads every
// receipt's numbers into memory (56 bytes a receipt) and later queries are passes over them,
// until the file changes; the texts come from the file.
class SalesHistory {
public:
    // Opens the file at `path`, or creates it (mode 0600, missing folders 0700, the file's own
    // folders made private). The file is opened by SQLite alone (never through a descriptor
    // of ours, whose closing would drop SQLite's locks). A file that SQLite cannot read as a
    // history of ours (damaged, another program's database, a link or a folder) is moved aside
    // as "<path>.damaged-yyyyMMdd-HHmmss" (never deleted), a new one is made, and notice() says
    // so. A history of ours that cannot be written is opened read-only: readOnly() says why.
    // Fails, leaving the file as it is, when it was written by a newer client, cannot be read
    // or set up for a passing reason, or when not even a new file can be made.
    static Result<std::unique_ptr<SalesHistory>> Open(const std::string& path,
                                                      HistoryOptions options = {});

    ~SalesHistory();
    SalesHistory(const SalesHistory&) = delete;
    SalesHistory& operator=(const SalesHistory&) = delete;

    const std::string& path() const { return path_; }
    const std::optional<HistoryNotice>& notice() const { return notice_; }
    // Why new mail cannot be stored, e.g. "<path> is read-only: Permission denied"; empty when
    // it can. Scan then fails with this text and reads nothing.
    const std::string& readOnly() const { return readOnly_; }

    // Reads the ".txt" entries of `folder` (names compared by bytes) and stores the receipts of
    // every new or changed file (by size and modification time). Each file is written whole
    // or not at all (one that fails is undone alone); files are committed in batches of a
    // quarter second or more, so a kill loses at most the batch not yet committed. An
    // unchanged folder costs one stat per file and writes nothing.
    Result<ScanReport> Scan(const std::string& folder, const AbortSignal* abort = nullptr,
                            const ScanProgress& progress = {});

    Result<SalesSummary> Summary(const SalesFilter& filter);
    // Every bucket from the first to the last receipt of the selection, empty ones included
    // with 0 gold; nothing when no receipt matches.
    Result<std::vector<GoldBucket>> GoldPerBucket(const SalesFilter& filter, BucketSize size);
    // Most gold first, at most `n`.
    Result<std::vector<ItemTotal>> TopItems(const SalesFilter& filter, int n);
    // Most gold first, at most `n`; receipts without a buyer are left out.
    Result<std::vector<BuyerTotal>> TopBuyers(const SalesFilter& filter, int n);

    // The ids of every matching receipt in table order (ties by id), for a table that loads
    // its rows lazily with RowsById. Texts sort without regard to ASCII case.
    Result<std::vector<int64_t>> RowIds(const SalesFilter& filter, SalesColumn column,
                                        bool ascending);
    // The rows of `ids`, in the same order; ids no longer stored are left out.
    Result<std::vector<SalesRow>> RowsById(std::span<const int64_t> ids);

    // The selection as CSV in the side file's dialect (its eight columns and quoting) with a
    // ninth column "mail_file", oldest first, handed to `write` in pieces.
    Status ExportCsv(const SalesFilter& filter,
                     const std::function<Status(std::string_view)>& write);
    // The same into the file at `path`, replaced atomically: it is whole or untouched. A link
    // there is replaced, not written through; a folder, FIFO, device or socket is refused.
    Status ExportCsv(const SalesFilter& filter, const std::string& path);

    // Deletes the history file at `path` with its "-wal" and "-shm" files. Every object on it
    // must be destroyed first.
    static Status Forget(const std::string& path);

private:
    struct Connection;
    SalesHistory(std::string path, std::unique_ptr<Connection> connection);

    std::string path_;
    std::unique_ptr<Connection> db_;
    std::optional<HistoryNotice> notice_;
    std::string readOnly_;
};

}  // namespace vendlore
