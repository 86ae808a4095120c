// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/LogCopier.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace vendlore {
namespace {

// What a connection commits to the log reaches the database file once the copier is told,
// while that connection stays open and copies nothing itself, as during a scan.
TEST(LogCopier, CopiesWhatWasCommittedIntoTheFile) {
    const test::TempDir dir;
    const std::string path = dir.Path("history.sqlite3");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                           "CREATE TABLE t(x);"
                           "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n"
                           " WHERE k < 200) INSERT INTO t SELECT randomblob(1000) FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    constexpr uintmax_t kCommitted = 200 * 1000;
    ASSERT_LT(std::filesystem::file_size(path), kCommitted);
    {
        LogCopier copier(path);
        copier.Nudge();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::filesystem::file_size(path) < kCommitted &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_GE(std::filesystem::file_size(path), kCommitted);
    sqlite3_close(db);
}

}  // namespace
}  // namespace vendlore
