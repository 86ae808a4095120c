// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/history/BlockHash.h"
#include "core/history/MailDate.h"
#include "core/receipts/ReceiptParser.h"
#include "history/HistoryFixtures.h"
#include "history/LocalZone.h"

namespace vendlore {
namespace {

namespace fs = std::filesystem;
using test::Block;
using test::Mail;

// Checks that a receipt found in several mails is stored once and stays while one of them still
// holds it, and that a history of schema 1 keeps to this after its upgrade. The tests write mails,
// scan, rewrite or delete a mail, scan again, and compare totals and the mail a receipt is listed
// under. Deleting differs from rewriting: a deleted mail's receipts stay. SchemaOneHistory writes
// the SQLite file directly, so the fixture's history is closed before it runs and opened again
// after it; Count reads the same file past SalesHistory.
const Block kShared{.item = "Shared", .price = "100"};
const Block kOther{.item = "Other", .price = "7"};

class HistoryHolders : public test::HistoryTest {
protected:
    // An empty folder and an empty history.
    void Restart() {
        // Closes the database before its file is removed and made anew below. Each table row must
        // start with nothing stored, since receipts of deleted mails would otherwise stay in the
        // totals.
        history.reset();
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_FALSE(SalesHistory::Forget(dbPath).has_value());
        history = test::OpenHistory(dbPath);
    }

    SalesSummary Totals(SalesHistory& on) {
        Result<SalesSummary> summary = on.Summary({});
        EXPECT_TRUE(summary.ok());
        return summary.ok() ? *summary : SalesSummary{};
    }

    // What a history made now from the folder as it stands would hold.
    SalesSummary FreshScanTotals() {
        // Every call uses this one path, so the history left by the call before is dropped first;
        // kept, it could still hold receipts of mails deleted since.
        const std::string path = dir.Path("fresh/history.sqlite3");
        (void)SalesHistory::Forget(path);
        std::unique_ptr<SalesHistory> fresh = test::OpenHistory(path);
        Scan(*fresh);
        return Totals(*fresh);
    }

    // The mail file the table names for the receipt of `item`; empty when none is stored.
    std::string ShownIn(const std::string& item) {
        for (const SalesRow& row : Rows()) {
            if (row.item == item) {
                return row.mailFile;
            }
        }
        return "";
    }

    const test::LocalZone zone_{"UTC0"};
};

// Two mails hold the same receipt block; the first read owns the stored copy.
TEST_F(HistoryHolders, AReceiptStaysWhileAnyMailHoldsIt) {
    const std::string a = "a.txt";
    const std::string b = "b.txt";
    const auto rewrite = [&](const std::string& name, std::vector<Block> blocks) {
        // Copies name and blocks into the step, which runs in the loop below, long after this
        // call's parameters are gone.
        return [=, this] { WriteMail(name, Mail(blocks), 2000); };
    };
    const auto remove = [&](const std::string& name) {
        return [=, this] { fs::remove(folder + "/" + name); };
    };
    const struct {
        const char* name;
        std::vector<std::function<void()>> steps;  // a scan follows each
        // Receipts, gold, gold sold, gold bought: {2, 107, 107, 0} is Shared at 100 plus Other at
        // 7, both sold.
        SalesSummary expected;
        std::string shownIn;   // the mail named for the shared receipt
        // False where a deleted mail was the last to hold a receipt: a.txt is gone and b.txt no
        // longer has Shared, so a fresh scan would find Other alone, 7 gold instead of 107.
        bool sameAsFreshScan;  // the folder alone says what is stored
    } rows[] = {
        {"the first mail rewritten without it", {rewrite(a, {})}, {2, 107, 107, 0}, b, true},
        {"the second mail rewritten without it", {rewrite(b, {kOther})}, {2, 107, 107, 0}, a, true},
        {"the first mail deleted", {remove(a)}, {2, 107, 107, 0}, a, true},
        {"the first mail deleted, then the second rewritten without it",
         {remove(a), rewrite(b, {kOther})},
         {2, 107, 107, 0},
         a,
         false},
        {"both mails rewritten without it",
         {rewrite(a, {}), rewrite(b, {kOther})},
         {1, 7, 7, 0},
         "",
         true},
        {"the first rewritten without it and then with it again",
         {rewrite(a, {}), [&] { WriteMail(a, Mail({kShared}), 3000); }},
         {2, 107, 107, 0},
         b,
         true},
    };
    // In the last row b.txt took the receipt over when a.txt lost it, and a.txt does not get it
    // back by holding it again.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        WriteMail(a, Mail({kShared}), 1000);
        WriteMail(b, Mail({kShared, kOther}), 1000);
        // Three blocks are written but two receipts added, as Shared in b.txt is the one already
        // stored for a.txt.
        ASSERT_EQ(Scan().receiptsAdded, 2);
        for (const auto& step : row.steps) {
            step();
            const ScanReport report = Scan();
            EXPECT_TRUE(report.failed.empty());
        }
        EXPECT_EQ(Totals(*history), row.expected);
        EXPECT_EQ(ShownIn("Shared"), row.shownIn);
        if (row.sameAsFreshScan) {
            EXPECT_EQ(Totals(*history), FreshScanTotals());
        }
    }
}

// A change of holder is not a removal: the first rewrite drops Other alone, and Shared counts only
// when the second rewrite takes it out of its last mail.
TEST_F(HistoryHolders, ADroppedReceiptIsCountedAsRemoved) {
    WriteMail("a.txt", Mail({kShared, kOther}), 1000);
    WriteMail("b.txt", Mail({kShared}), 1000);
    Scan();
    WriteMail("a.txt", Mail({}), 2000);
    const ScanReport kept = Scan();
    EXPECT_EQ(kept.receiptsRemoved, 1) << "Other is held by no mail, Shared by b.txt";
    WriteMail("b.txt", Mail({}), 2000);
    EXPECT_EQ(Scan().receiptsRemoved, 1);
    EXPECT_EQ(Totals(*history).receipts, 0);
}

// Schema 1 as the client wrote it: one stored copy per receipt, keyed by a hash of our own.
constexpr char kSchemaOne[] =
    "CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT NOT NULL, name TEXT NOT NULL,"
    " size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, gone INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX files_by_path ON files(path) WHERE gone = 0;"
    "CREATE TABLE texts(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE, folded TEXT NOT NULL);"
    "CREATE TABLE receipts(id INTEGER PRIMARY KEY, file_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL, block_hash BLOB NOT NULL, occurrence INTEGER NOT NULL,"
    " time INTEGER NOT NULL, approximate INTEGER NOT NULL, date TEXT NOT NULL,"
    " item_id INTEGER NOT NULL, quantity INTEGER NOT NULL, price INTEGER NOT NULL,"
    " kind INTEGER NOT NULL, buyer_id INTEGER NOT NULL, seller_id INTEGER NOT NULL,"
    " location_id INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX receipts_by_block ON receipts(block_hash, occurrence);"
    "CREATE INDEX receipts_by_file ON receipts(file_id);"
    "PRAGMA user_version = 1;";

// Writes a history of schema 1 the way a client of that schema filled it.
class SchemaOneHistory {
public:
    // SQLite creates a missing file but not its folder, hence the create_directories. The schema
    // text ends by setting user_version to 1, which marks the file as schema 1.
    explicit SchemaOneHistory(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        Run(kSchemaOne);
    }
    // sqlite3_close refuses while statements are open, so each prepared one must have been
    // finalized by Finish or Text.
    ~SchemaOneHistory() { sqlite3_close(db_); }

    // The mail at `path` as stored by a scan; `gone`: it vanished since.
    void Store(const std::string& path, const std::string& mail, bool gone) {
        struct stat info {};
        // A vanished mail has no file to ask, so it is stored with size 1 and time 0.
        const bool present = ::stat(path.c_str(), &info) == 0;
        // Whole seconds and the rest in one number: 2 s and 5 ns give 2,000,000,005.
        const int64_t mtimeNs =
            present ? int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec : 0;
        sqlite3_stmt* file = Prepare(
            "INSERT INTO files(path, name, size, mtime_ns, gone)"
            " VALUES (?1, ?2, ?3, ?4, ?5)");
        sqlite3_bind_text(file, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(file, 2, fs::path(path).filename().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(file, 3, present ? info.st_size : 1);
        sqlite3_bind_int64(file, 4, mtimeNs);
        sqlite3_bind_int64(file, 5, gone ? 1 : 0);
        Finish(file);
        // Read at once, because Text below inserts rows too and would change the last row id.
        const int64_t fileId = sqlite3_last_insert_rowid(db_);
        const MailReceipts receipts = FindReceipts(mail);
        // Counts equal blocks within this mail only. Two equal blocks get occurrence 0 and 1 and
        // both are stored; the same block in another mail starts at 0 again, meets the unique
        // index on hash and occurrence, and is ignored.
        std::map<BlockKey, int64_t> seen;
        for (size_t k = 0; k < receipts.size(); ++k) {
            const ReceiptView r = receipts[k];
            const BlockKey key = LegacyBlockHash(r.Raw);
            sqlite3_stmt* add = Prepare(
                "INSERT OR IGNORE INTO receipts(file_id, position, block_hash, occurrence, time,"
                " approximate, date, item_id, quantity, price, kind, buyer_id, seller_id,"
                " location_id) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?8, ?9, 2, ?10, ?11, ?12)");
            sqlite3_bind_int64(add, 1, fileId);
            sqlite3_bind_int64(add, 2, static_cast<int64_t>(r.Number));
            sqlite3_bind_blob(add, 3, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(add, 4, seen[key]++);
            sqlite3_bind_int64(add, 5, ReadMailDate(r.Date).value_or(0));
            sqlite3_bind_text(add, 6, r.Date.data(), static_cast<int>(r.Date.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(add, 7, Text(r.Item));
            sqlite3_bind_int64(add, 8, r.Quantity);
            sqlite3_bind_int64(add, 9, r.Price);
            sqlite3_bind_int64(add, 10, Text(r.Buyer));
            sqlite3_bind_int64(add, 11, Text(r.Seller));
            sqlite3_bind_int64(add, 12, Text(r.Location));
            Finish(add);
        }
    }

private:
    void Run(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), 0); }

    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
        return statement;
    }

    // An insert gives no rows, so its first step must answer done, also when OR IGNORE skipped the
    // row.
    void Finish(sqlite3_stmt* statement) {
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(statement);
    }

    int64_t Text(std::string_view text) {
        sqlite3_stmt* add = Prepare("INSERT OR IGNORE INTO texts(text, folded) VALUES (?1, ?1)");
        sqlite3_bind_text(add, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        Finish(add);
        // Looked up rather than taken from the last row id, which an ignored insert of a known
        // text leaves at some earlier row.
        sqlite3_stmt* find = Prepare("SELECT id FROM texts WHERE text = ?1");
        sqlite3_bind_text(find, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(find), SQLITE_ROW);
        const int64_t id = sqlite3_column_int64(find, 0);
        sqlite3_finalize(find);
        return id;
    }

    sqlite3* db_ = nullptr;
};

int64_t Count(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // Stays -1 when opening, preparing or stepping fails, a value no count can equal.
    int64_t value = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// A history of schema 1 holds receipts of mails still there and of mails that vanished; after
// the upgrade and a scan of the same folder every one of them is there once, under its new key
// where its mail can still be read, and a receipt shared by two mails stays with the second.
TEST_F(HistoryHolders, SchemaOneIsRekeyedWithNothingLostOrDoubled) {
    const Block first{.item = "Only in a"};
    const Block second{.item = "Only in b"};
    const Block copied{.item = "In a vanished mail and a copy of it"};
    const Block lost{.item = "Only in a vanished mail"};
    const std::string a = WriteMail("a.txt", Mail({kShared, first}), 1000);
    const std::string b = WriteMail("b.txt", Mail({kShared, second}), 1000);
    WriteMail("copy.txt", Mail({copied}), 1000);
    history.reset();
    (void)SalesHistory::Forget(dbPath);
    {
        SchemaOneHistory old(dbPath);
        old.Store(a, Mail({kShared, first}), false);
        old.Store(b, Mail({kShared, second}), false);
        old.Store(folder + "/old.txt", Mail({copied}), true);
        old.Store(folder + "/older.txt", Mail({lost}), true);
    }
    // Two from a.txt, one from b.txt, whose Shared was ignored as already stored, and one from
    // each vanished mail.
    ASSERT_EQ(Count(dbPath, "SELECT count(*) FROM receipts"), 5);

    history = test::OpenHistory(dbPath);
    ASSERT_TRUE(history);
    const ScanReport upgrade = Scan();
    EXPECT_EQ(upgrade.read, 3) << "every mail still listed is read once more";
    // The mails on disk hold nothing that is not stored already, so reading them again must give
    // old rows new keys, not add rows.
    EXPECT_EQ(upgrade.receiptsAdded, 0);
    EXPECT_EQ(upgrade.receiptsRemoved, 0);
    EXPECT_TRUE(upgrade.failed.empty());
    EXPECT_EQ(Count(dbPath, "PRAGMA user_version"), 3);
    // The writer above stores occurrences from 0 up, so a negative one comes from the upgrade.
    // Four of the five receipts were found again in the three mails, which leaves the one from
    // older.txt.
    EXPECT_EQ(Count(dbPath, "SELECT count(*) FROM receipts WHERE occurrence < 0"), 1)
        << "only the receipt no mail can give again keeps its old key";
    // The copied receipt stays under old.txt although only copy.txt still holds it: a new key does
    // not change the mail it is listed under.
    const std::map<std::string, std::string> expected = {
        {"Shared", "a.txt"},
        {"Only in a", "a.txt"},
        {"Only in b", "b.txt"},
        {"In a vanished mail and a copy of it", "old.txt"},
        {"Only in a vanished mail", "older.txt"},
    };
    std::map<std::string, std::string> stored;
    for (const SalesRow& row : Rows()) {
        // The map alone would hide a double, so the insert itself has to succeed.
        EXPECT_TRUE(stored.emplace(row.item, row.mailFile).second) << row.item << " twice";
    }
    EXPECT_EQ(stored, expected);

    const ScanReport again = Scan();
    EXPECT_EQ(again.unchanged, 3);
    EXPECT_EQ(again.read, 0);

    // The shared receipt is known to be held by b.txt as well now.
    WriteMail("a.txt", Mail({first}), 2000);
    Scan();
    EXPECT_EQ(ShownIn("Shared"), "b.txt");
    EXPECT_EQ(Totals(*history).receipts, 5);
}

}  // namespace
}  // namespace vendlore
