// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "core/AbortSignal.h"
#include "history/HistoryFixtures.h"
#include "history/LocalZone.h"

namespace vendlore {
namespace {

using test::Block;
using test::Mail;

using HistoryScan = test::HistoryTest;

// The receipts' indexes of the history at `path`, as SQLite keeps them: name and statement.
std::vector<std::string> ReceiptIndexes(const std::string& path) {
    sqlite3* db = nullptr;
    std::vector<std::string> indexes;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(db,
                           "SELECT name || ': ' || sql FROM sqlite_schema WHERE type = 'index'"
                           " AND tbl_name = 'receipts' AND sql IS NOT NULL ORDER BY name",
                           -1, &query, nullptr),
        SQLITE_OK);
    while (sqlite3_step(query) == SQLITE_ROW) {
        indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return indexes;
}

std::vector<std::string> Names(const std::vector<SalesRow>& rows) {
    std::vector<std::string> names;
    for (const SalesRow& row : rows) {
        names.push_back(row.mailFile + ":" + row.item);
    }
    return names;
}

TEST_F(HistoryScan, StoresEveryReceiptOfTheTxtEntriesWithItsFields) {
    const test::LocalZone utc("UTC0");
    Block first{.item = "Iron Sword x3", .price = "1,250", .location = "Dock, Pier 4"};
    Block second{.item = "Rope", .price = "7", .word = "Placed", .date = "whenever"};
    Block third{.item = "Odd", .word = "Given", .date = "Jan 3, 2024"};
    WriteMail("b.txt", Mail({first, second}), 1'700'000'000);
    WriteMail("a.txt", Mail({third}));
    WriteMail("notes.csv", Mail({first}));
    WriteMail("upper.TXT", Mail({first}));
    WriteMail("b.txt.bak", Mail({first}));

    const ScanReport report = Scan();
    EXPECT_EQ(report.files, 2);
    EXPECT_EQ(report.read, 2);
    EXPECT_EQ(report.unchanged, 0);
    EXPECT_EQ(report.receiptsAdded, 3);
    EXPECT_TRUE(report.failed.empty());

    const std::string b = folder + "/b.txt";
    const std::string a = folder + "/a.txt";
    const std::vector<SalesRow> expected = {
        // listed by name, so a.txt is read first
        {1, 1704240000, false, "Jan 3, 2024", "Odd", 1, 100, "", "", "", "Dock", "a.txt", a},
        {2, 1704226677, false, "2024-01-02 20:17:57", "Iron Sword", 3, 1250, "Sell", "Ben", "Ann",
         "Dock, Pier 4", "b.txt", b},
        // no date read: the mail file's time, marked
        {3, 1'700'000'000, true, "whenever", "Rope", 1, 7, "Buy", "Ben", "Ann", "Dock", "b.txt", b},
    };
    EXPECT_EQ(Rows(), expected);
}

TEST_F(HistoryScan, UnchangedFolderIsNeitherReadNorWritten) {
    WriteMail("a.txt", Mail({Block{}}));
    WriteMail("b.txt", Mail({Block{.item = "Rope"}}));
    ASSERT_EQ(Scan().read, 2);

    // Another connection sees data_version move on every commit made by someone else.
    sqlite3* watcher = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &watcher), SQLITE_OK);
    const auto dataVersion = [&] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(watcher, "PRAGMA data_version", -1, &statement, nullptr);
        sqlite3_step(statement);
        const int64_t version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return version;
    };
    const int64_t before = dataVersion();

    const ScanReport again = Scan();
    EXPECT_EQ(again.files, 2);
    EXPECT_EQ(again.unchanged, 2);
    EXPECT_EQ(again.read, 0);
    EXPECT_EQ(again.receiptsAdded, 0);
    EXPECT_EQ(dataVersion(), before);

    // The same check sees a real write.
    WriteMail("c.txt", Mail({Block{.item = "Lamp"}}));
    EXPECT_EQ(Scan().read, 1);
    EXPECT_NE(dataVersion(), before);
    sqlite3_close(watcher);
}

TEST_F(HistoryScan, ChangedFileReplacesItsReceipts) {
    WriteMail("a.txt", Mail({Block{.item = "Old one"}, Block{.item = "Old two"}}), 1000);
    WriteMail("b.txt", Mail({Block{.item = "Other"}}), 1000);
    Scan();

    const struct {
        const char* name;
        std::string text;
        int64_t modified;
    } changes[] = {
        {"new content and size", Mail({Block{.item = "New"}}), 1000},
        {"same size, new time", Mail({Block{.item = "Nex"}}), 2000},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        WriteMail("a.txt", change.text, change.modified);
        const ScanReport report = Scan();
        EXPECT_EQ(report.read, 1);
        EXPECT_EQ(report.unchanged, 1);
        EXPECT_EQ(report.receiptsAdded, 1);
    }
    EXPECT_EQ(Names(Rows()), (std::vector<std::string>{"b.txt:Other", "a.txt:Nex"}));
}

TEST_F(HistoryScan, VanishedMailKeepsItsReceiptsAndAReturningNameIsANewMail) {
    WriteMail("a.txt", Mail({Block{.item = "First sale"}}));
    WriteMail("b.txt", Mail({Block{.item = "Kept"}}));
    Scan();

    std::filesystem::remove(folder + "/a.txt");
    const ScanReport gone = Scan();
    EXPECT_EQ(gone.vanished, 1);
    EXPECT_EQ(gone.files, 1);
    EXPECT_EQ(Items(), (std::vector<std::string>{"First sale", "Kept"}));

    // The game reuses the name for another mail: both sales stay.
    WriteMail("a.txt", Mail({Block{.item = "Second sale"}}));
    const ScanReport back = Scan();
    EXPECT_EQ(back.read, 1);
    EXPECT_EQ(back.receiptsRemoved, 0);
    EXPECT_EQ(Items(), (std::vector<std::string>{"First sale", "Kept", "Second sale"}));

    // From then on it is an ordinary mail: a change replaces only its own receipts.
    WriteMail("a.txt", Mail({Block{.item = "Third"}}), 5000);
    Scan();
    EXPECT_EQ(Items(), (std::vector<std::string>{"First sale", "Kept", "Third"}));
}

TEST_F(HistoryScan, CopiedMailIsStoredOnceButEqualSalesInOneMailStayTwo) {
    const Block sale{.item = "Arrow x20"};
    const std::string twice = Mail({sale, sale, Block{.item = "Bow"}});
    WriteMail("a.txt", twice);
    WriteMail("copy of a.txt", twice);
    const ScanReport report = Scan();
    EXPECT_EQ(report.read, 2);
    EXPECT_EQ(report.receiptsAdded, 3);
    EXPECT_EQ(Names(Rows()), (std::vector<std::string>{"a.txt:Arrow", "a.txt:Arrow", "a.txt:Bow"}));
}

TEST_F(HistoryScan, FailedEntriesAreReportedAndTriedAgain) {
    WriteMail("a.txt", Mail({Block{.item = "Fine"}}));
    std::filesystem::create_directories(folder + "/folder.txt");
    ASSERT_EQ(::symlink("missing", (folder + "/dangling.txt").c_str()), 0);

    const ScanReport report = Scan();
    EXPECT_EQ(report.files, 3);
    EXPECT_EQ(report.read, 1);
    ASSERT_EQ(report.failed.size(), 2u);
    EXPECT_EQ(report.failed[0].path, folder + "/dangling.txt");
    EXPECT_EQ(report.failed[0].reason, "No such file or directory");
    EXPECT_EQ(report.failed[1].path, folder + "/folder.txt");
    EXPECT_EQ(report.failed[1].reason, "not a regular file");

    std::filesystem::remove(folder + "/dangling.txt");
    WriteMail("dangling.txt", Mail({Block{.item = "Late"}}));
    EXPECT_EQ(Scan().read, 1);
    EXPECT_EQ(Items(), (std::vector<std::string>{"Fine", "Late"}));
}

TEST_F(HistoryScan, FileThatFailsHalfWayIsUndoneAlone) {
    // Any receipt of the item "Poison" makes the database refuse it, after the mail's first
    // receipts (and a text never seen before) were written.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER poison BEFORE INSERT ON receipts WHEN (SELECT text FROM "
                           "texts WHERE id = NEW.item_id) = 'Poison' BEGIN SELECT RAISE(ABORT, "
                           "'poisoned'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    WriteMail("a.txt", Mail({Block{.item = "Before"}}));
    WriteMail("b.txt",
              Mail({Block{.item = "Fine"}, Block{.item = "New word"}, Block{.item = "Poison"}}));
    WriteMail("c.txt", Mail({Block{.item = "New word", .buyer = "Cy"}}));

    const ScanReport report = Scan();
    EXPECT_EQ(report.read, 2);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].path, folder + "/b.txt");
    EXPECT_NE(report.failed[0].reason.find("poisoned"), std::string::npos);
    EXPECT_EQ(report.receiptsAdded, 2);
    EXPECT_EQ(Names(Rows()), (std::vector<std::string>{"a.txt:Before", "c.txt:New word"}));
    EXPECT_EQ(Rows()[1].buyer, "Cy");
}

// Two clients on one history (the second started with another runtime folder) scan the same
// folder: what one stored while the other was under way is neither a failure nor stored twice.
TEST_F(HistoryScan, WhatAnotherConnectionStoredMeanwhileIsTakenAsItIs) {
    WriteMail("1-first.txt", Mail({Block{.item = "First"}}));
    WriteMail("2-second.txt", Mail({Block{.item = "Second"}}));
    for (int k = 3; k <= 12; ++k) {
        WriteMail(std::to_string(k) + "-other.txt",
                  Mail({Block{.item = "Other " + std::to_string(k)}}));
    }
    WriteMail("5-other.txt", Mail({Block{.item = "Fresh"}}));
    std::unique_ptr<SalesHistory> other = test::OpenHistory(dbPath);
    ScanReport meanwhile;
    Result<ScanReport> report = history->Scan(folder, nullptr, [&](int64_t done, int64_t) {
        if (done == 1) {
            // Past the batch's time: the next file ends it, and the texts read so far stay.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else if (done == 2) {
            meanwhile = Scan(*other);
            // A text the other one made, in a mail that changed again since.
            WriteMail("5-other.txt", Mail({Block{.item = "Fresh", .price = "5"}}), 2e9);
        }
    });
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(meanwhile.read, 10);
    for (const FileFailure& failure : report->failed) {
        ADD_FAILURE() << failure.path << ": " << failure.reason;
    }
    EXPECT_EQ(report->read, 3);
    EXPECT_EQ(report->unchanged, 9);
    EXPECT_EQ(Rows().size(), 12u);
    EXPECT_EQ(Scan(*other).unchanged, 12);
}

TEST_F(HistoryScan, TwoConnectionsScanningAtOnceStoreEveryMailOnce) {
    constexpr int kFiles = 300;
    for (int k = 0; k < kFiles; ++k) {
        WriteMail(
            "mail" + std::to_string(k) + ".txt",
            Mail({Block{.item = "Item " + std::to_string(k), .buyer = std::to_string(k % 7)}}));
    }
    std::unique_ptr<SalesHistory> other = test::OpenHistory(dbPath);
    Result<ScanReport> first = Error{"not run"};
    Result<ScanReport> second = Error{"not run"};
    std::thread one([&] { first = history->Scan(folder); });
    std::thread two([&] { second = other->Scan(folder); });
    one.join();
    two.join();
    for (const Result<ScanReport>* report : {&first, &second}) {
        ASSERT_TRUE(report->ok()) << report->error().text;
        EXPECT_EQ((*report)->read + (*report)->unchanged, kFiles);
        for (const FileFailure& failure : (*report)->failed) {
            ADD_FAILURE() << failure.path << ": " << failure.reason;
        }
    }
    EXPECT_EQ(first->receiptsAdded + second->receiptsAdded, kFiles);
    EXPECT_EQ(Rows().size(), size_t{kFiles});
}

TEST_F(HistoryScan, MissingFolderIsAnError) {
    Result<ScanReport> report = history->Scan(dir.Path("nowhere"));
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error().text, "open " + dir.Path("nowhere") + ": No such file or directory");
}

TEST_F(HistoryScan, AbortStopsBetweenFilesAndTheNextScanCompletes) {
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) {
        std::vector<Block> blocks;
        for (int k = 0; k < 4; ++k) {
            blocks.push_back(Block{.item = std::string(name) + "#" + std::to_string(k)});
        }
        WriteMail(name, Mail(blocks));
    }
    AbortSignal abort;
    Result<ScanReport> first = history->Scan(folder, &abort, [&](int64_t done, int64_t total) {
        EXPECT_EQ(total, 5);
        if (done == 2) {
            abort.Abort();
        }
    });
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(first->aborted);
    EXPECT_EQ(first->read, 2);
    EXPECT_EQ(first->vanished, 0);
    EXPECT_EQ(Rows().size(), 8u);

    const ScanReport second = Scan();
    EXPECT_FALSE(second.aborted);
    EXPECT_EQ(second.unchanged, 2);
    EXPECT_EQ(second.read, 3);
    EXPECT_EQ(Rows().size(), 20u);
}

// A scanning process killed at an arbitrary moment leaves every file whole or absent, and the
// next scan fills in the rest.
TEST_F(HistoryScan, KilledScanLeavesNoHalfFile) {
    constexpr int kFiles = 200;
    constexpr int kPerFile = 25;
    for (int f = 0; f < kFiles; ++f) {
        std::vector<Block> blocks;
        for (int k = 0; k < kPerFile; ++k) {
            blocks.push_back(Block{.item = "m" + std::to_string(f) + "-" + std::to_string(k)});
        }
        WriteMail("mail" + std::to_string(f) + ".txt", Mail(blocks));
    }
    history.reset();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Result<std::unique_ptr<SalesHistory>> own = SalesHistory::Open(dbPath);
        if (own.ok()) {
            (void)(*own)->Scan(folder);
        }
        ::_exit(0);
    }
    // Kill it once it has stored something, somewhere inside the run.
    history = test::OpenHistory(dbPath);
    ASSERT_TRUE(history);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t seen = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        Result<SalesSummary> summary = history->Summary({});
        if (summary.ok() && summary->receipts > kPerFile) {
            seen = static_cast<size_t>(summary->receipts);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(seen, 0u) << "the child stored nothing in time";

    std::map<std::string, int> perFile;
    for (const SalesRow& row : Rows()) {
        ++perFile[row.mailFile];
    }
    for (const auto& [file, count] : perFile) {
        EXPECT_EQ(count, kPerFile) << file;
    }
    const ScanReport rest = Scan();
    EXPECT_EQ(rest.unchanged + rest.read, kFiles);
    EXPECT_EQ(rest.unchanged, static_cast<int64_t>(perFile.size()));
    EXPECT_EQ(Rows().size(), size_t{kFiles} * kPerFile);
    // The first scan left its key indexes to be built at its end: the next one makes them.
    const std::string freshPath = dir.Path("fresh.sqlite3");
    ASSERT_TRUE(test::OpenHistory(freshPath));
    EXPECT_EQ(ReceiptIndexes(dbPath), ReceiptIndexes(freshPath));
}

// A first scan stores without its key indexes and builds them at its end, however it ends:
// afterwards they are as a new file has them, and a receipt met again is still found by them.
TEST_F(HistoryScan, FirstScanLeavesTheKeyIndexesAsANewFileHasThem) {
    const struct {
        const char* name;
        bool abort;      // stopped after the first file
        bool failOne;    // one mail the database refuses, undoing its batch
        int64_t stored;  // receipts stored by the first scan
        int64_t added;   // and by the next, with a copy of the first mail
        size_t rows;
    } cases[] = {
        {"completed", false, false, 5, 0, 5},
        {"aborted", true, false, 3, 2, 5},
        {"with a file that fails", false, true, 3, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        history.reset();
        ASSERT_FALSE(SalesHistory::Forget(dbPath));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        history = test::OpenHistory(dbPath);
        ASSERT_TRUE(history);
        const std::vector<std::string> fresh = ReceiptIndexes(dbPath);
        ASSERT_EQ(fresh.size(), 3u);
        if (c.failOne) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db,
                                   "CREATE TRIGGER poison BEFORE INSERT ON receipts WHEN (SELECT "
                                   "text FROM texts WHERE id = NEW.item_id) = 'Poison' BEGIN "
                                   "SELECT RAISE(ABORT, 'poisoned'); END",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        // Two equal sales in one mail, and one of them again in another.
        WriteMail("a.txt",
                  Mail({Block{.item = "Twice"}, Block{.item = "Twice"}, Block{.item = "Once"}}));
        WriteMail("b.txt", Mail({Block{.item = c.failOne ? "Poison" : "Other"},
                                 Block{.item = "Twice"}, Block{.item = "Third"}}));
        AbortSignal abort;
        Result<ScanReport> first = history->Scan(folder, &abort, [&](int64_t, int64_t) {
            if (c.abort) {
                abort.Abort();
            }
        });
        ASSERT_TRUE(first.ok()) << first.error().text;
        EXPECT_EQ(first->receiptsAdded, c.stored);
        EXPECT_EQ(ReceiptIndexes(dbPath), fresh);

        WriteMail("copy.txt",
                  Mail({Block{.item = "Twice"}, Block{.item = "Twice"}, Block{.item = "Once"}}));
        const ScanReport again = Scan();
        EXPECT_EQ(again.receiptsAdded, c.added);
        EXPECT_EQ(Rows().size(), c.rows);
    }
}

// An older client knows nothing of the missing indexes and stores receipts this scan has not met:
// any commit from another connection makes the scan look its receipts up in the indexes again.
TEST_F(HistoryScan, ACommitFromAnotherConnectionDuringAFirstScanBringsTheIndexesBack) {
    const std::vector<std::string> fresh = ReceiptIndexes(dbPath);
    for (int k = 1; k <= 6; ++k) {
        WriteMail(std::to_string(k) + ".txt", Mail({Block{.item = "Item " + std::to_string(k)}}));
    }
    std::vector<std::string> midway;
    Result<ScanReport> report = history->Scan(folder, nullptr, [&](int64_t done, int64_t) {
        if (done == 1 || done == 3) {
            // Past the batch's time: the next file ends it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else if (done == 2) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db,
                                   "INSERT INTO texts(text, folded) VALUES('another client', "
                                   "'another client')",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        } else if (done == 4) {
            midway = ReceiptIndexes(dbPath);
        }
    });
    ASSERT_TRUE(report.ok()) << report.error().text;
    EXPECT_EQ(midway, fresh);
    EXPECT_EQ(ReceiptIndexes(dbPath), fresh);
    EXPECT_EQ(Rows().size(), 6u);
}

}  // namespace
}  // namespace vendlore
