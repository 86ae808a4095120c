// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/AbortSignal.h"
#include "core/history/MailFolders.h"
#include "history/HistoryFixtures.h"

namespace vendlore {

void PrintTo(const FolderOverview& f, std::ostream* out) {
    *out << "{others " << f.otherFolders << ", read whole " << f.readWhole << "}";
}

namespace {

namespace fs = std::filesystem;
using test::Block;
using test::Mail;

const Block kRope{.item = "Rope", .price = "100"};
const Block kAnvil{.item = "Anvil", .price = "2,000", .date = "2024-02-02 10:00:00"};
const Block kNail{.item = "Nail", .price = "30", .word = "Placed", .date = "2024-02-05 10:00:00"};
// In a mail copied from one folder into the other.
const Block kLantern{.item = "Lantern", .price = "7", .date = "2024-01-03 10:00:00"};

// Two mail folders read into one history: "Mail A" the first, "Mail B" the one chosen later.
class HistoryFolders : public test::HistoryTest {
protected:
    HistoryFolders() {
        dir.Write("Mail A/a.txt", Mail({kRope, kLantern}));
        dir.Write("Mail A/old.txt", Mail({{.item = "Vanished", .price = "5"}}));
        dir.Write("Mail B/b.txt", Mail({kAnvil, kLantern}));
        dir.Write("Mail B/c.txt", Mail({kNail}));
    }

    ScanReport ScanFolder(const std::string& path, const AbortSignal* abort = nullptr) {
        Result<ScanReport> report = history->Scan(path, abort);
        EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error().text);
        return report.ok() ? *report : ScanReport{};
    }

    // Both folders read, "Mail A" first; its mail old.txt vanished before "Mail B" was read.
    void ScanBoth() {
        ScanFolder(a);
        fs::remove(dir.Path("Mail A/old.txt"));
        ScanFolder(a);
        ScanFolder(b);
    }

    std::map<std::string, int64_t> GoldByItem(const SalesFilter& filter) {
        std::map<std::string, int64_t> gold;
        for (const SalesRow& row : Rows(filter)) {
            gold[row.item] += row.price;
        }
        return gold;
    }

    FolderOverview Overview(const std::string& of) {
        Result<FolderOverview> overview = history->Folders(of);
        EXPECT_TRUE(overview.ok()) << (overview.ok() ? "" : overview.error().text);
        return overview.ok() ? *overview : FolderOverview{.otherFolders = -1};
    }

    const std::string a = dir.Path("Mail A");
    const std::string b = dir.Path("Mail B");
};

// Each folder shows what its own mails hold, a vanished mail's receipts and a copied mail's
// included; every folder together shows each receipt once.
TEST_F(HistoryFolders, EachFolderShowsItsOwnReceipts) {
    ScanBoth();
    const struct {
        const char* name;
        SalesFilter filter;
        std::map<std::string, int64_t> gold;
    } rows[] = {
        {"Mail A", {.folder = a}, {{"Rope", 100}, {"Lantern", 7}, {"Vanished", 5}}},
        {"Mail B", {.folder = b}, {{"Anvil", 2000}, {"Lantern", 7}, {"Nail", 30}}},
        {"every folder",
         {},
         {{"Rope", 100}, {"Lantern", 7}, {"Vanished", 5}, {"Anvil", 2000}, {"Nail", 30}}},
        {"Mail B, bought", {.orders = OrderKind::Bought, .folder = b}, {{"Nail", 30}}},
        {"Mail A, from February", {.from = 1706745600, .folder = a}, {}},
        {"a folder never read", {.folder = dir.Path("Mail C")}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GoldByItem(row.filter), row.gold);
        Result<SalesSummary> summary = history->Summary(row.filter);
        ASSERT_TRUE(summary.ok());
        EXPECT_EQ(summary->receipts, static_cast<int64_t>(row.gold.size()));
    }
}

// Reading another folder leaves the first one's mails as they are: reading it again later finds
// them unchanged instead of reading every one anew.
TEST_F(HistoryFolders, ReadingAnotherFolderLeavesTheFirstOnesMailsAlone) {
    ScanFolder(a);
    const ScanReport other = ScanFolder(b);
    EXPECT_EQ(other.vanished, 0);
    const ScanReport back = ScanFolder(a);
    EXPECT_EQ(back.read, 0);
    EXPECT_EQ(back.unchanged, 2);
    EXPECT_EQ(back.receiptsAdded, 0);
}

// A folder is read whole once a scan reaches its end; the others are counted when they hold
// receipts; the same folder written with a trailing "/" is the same folder.
TEST_F(HistoryFolders, OverviewTellsTheOtherFoldersAndWhetherThisOneWasReadWhole) {
    AbortSignal stopped;
    stopped.Abort();
    EXPECT_TRUE(ScanFolder(a, &stopped).aborted);
    EXPECT_EQ(Overview(a), (FolderOverview{0, false})) << "stopped before its end";
    ScanFolder(a + "/");
    EXPECT_EQ(Overview(a), (FolderOverview{0, true}));
    EXPECT_EQ(Overview(b), (FolderOverview{1, false})) << "not read yet";
    dir.Write("Empty/no receipts.txt", "just a letter\n");
    ScanFolder(dir.Path("Empty"));
    EXPECT_EQ(Overview(dir.Path("Empty")), (FolderOverview{1, true}));
    ScanFolder(b);
    EXPECT_EQ(Overview(a), (FolderOverview{1, true}));
    EXPECT_EQ(Overview(b), (FolderOverview{1, true}));
    EXPECT_EQ(Overview(dir.Path("Empty")), (FolderOverview{2, true}));
}

TEST(MailFolderPath, DropsTrailingSlashesOnly) {
    EXPECT_EQ(MailFolderPath("/home/u/Mail"), "/home/u/Mail");
    EXPECT_EQ(MailFolderPath("/home/u/Mail//"), "/home/u/Mail");
    EXPECT_EQ(MailFolderPath("/"), "/");
    EXPECT_EQ(MailFolderPath("//"), "/");
}

std::string AskText(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string answer;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    const unsigned char* text = sqlite3_column_text(statement, c);
                    answer += (c > 0 ? "|" : "") +
                              std::string(text ? reinterpret_cast<const char*>(text) : "");
                }
                answer += "\n";
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

// A history the client of schema 2 made by reading "/tmp/vendlore-schema2/Mail A" (a.txt: Rope
// 100, Shared Lantern 7) and then ".../Mail B" (b.txt: Anvil 2,000, Shared Lantern 7; c.txt:
// Nail 30), which took a.txt as gone. Every receipt keeps its figures and gets the folder its
// mails lie in.
TEST(HistoryMigration, SchemaTwoGivesEveryReceiptItsMailsFolder) {
    test::TempDir home{"vendlore-migration"};
    const std::string path = home.Path("history.sqlite3");
    fs::copy_file(VENDLORE_HISTORY_DATA "/history-schema2.sqlite3", path);
    ASSERT_EQ(AskText(path, "PRAGMA user_version"), "2\n");
    std::unique_ptr<SalesHistory> history = test::OpenHistory(path);
    ASSERT_TRUE(history);
    EXPECT_FALSE(history->notice());
    EXPECT_EQ(AskText(path, "PRAGMA user_version"), "3\n");
    const std::string a = "/tmp/vendlore-schema2/Mail A";
    const std::string b = "/tmp/vendlore-schema2/Mail B";
    EXPECT_EQ(AskText(path, "SELECT path, read_whole FROM folders ORDER BY id"),
              a + "|1\n" + b + "|1\n");
    EXPECT_EQ(AskText(path, "SELECT name, gone, folder_id FROM files ORDER BY id"),
              "a.txt|1|1\nb.txt|0|2\nc.txt|0|2\n");

    const struct {
        const char* name;
        std::optional<std::string> folder;
        SalesSummary summary;
    } rows[] = {
        {"Mail A", a, {2, 107, 107, 0}},
        {"Mail B", b, {3, 2037, 2037, 0}},
        {"every folder", std::nullopt, {4, 2137, 2137, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Result<SalesSummary> summary = history->Summary({.folder = row.folder});
        ASSERT_TRUE(summary.ok()) << summary.error().text;
        EXPECT_EQ(*summary, row.summary);
    }
    Result<FolderOverview> overview = history->Folders(b);
    ASSERT_TRUE(overview.ok());
    EXPECT_EQ(*overview, (FolderOverview{1, true}));
}

}  // namespace
}  // namespace vendlore
