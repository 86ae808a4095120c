// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/SalesHistory.h"
#include "support/TempDir.h"

namespace vendlore::test {

// One receipt block as the game writes it. `word` is the first by-line's word ("Sold",
// "Placed" or anything else).
struct Block {
    // The defaults form a complete receipt, so a test sets only the fields it is about.
    std::string item = "Iron Sword";
    std::string price = "100";
    std::string word = "Sold";
    std::string seller = "Ann";
    std::string buyer = "Ben";
    std::string location = "Dock";
    std::string date = "2024-01-02 20:17:57";

    // Builds the receipt line by line. The lines after the heading start with one space, and the
    // text ends in a line feed.
    std::string Text() const {
        return "Your vendor has sold an item. Details:\n " + item + "\n Price: " + price +
               " gold\n Vendor Location: " + location + "\n " + word + " by: " + seller +
               "\n Bought by: " + buyer + "\n Date sold: " + date + "\n";
    }
};

// The headers end with an empty line. Each block already ends its last line, so the extra line
// feed leaves an empty line after it. An empty list gives a mail with headers only.
inline std::string Mail(const std::vector<Block>& blocks) {
    std::string mail = "From: Vendor\nSubject: Sold\n\n";
    for (const Block& block : blocks) {
        mail += block.Text() + "\n";
    }
    return mail;
}

// A failed open is recorded as a test failure and returns null. It cannot use ASSERT, which needs
// a function that returns nothing.
inline std::unique_ptr<SalesHistory> OpenHistory(const std::string& path,
                                                 HistoryOptions options = {}) {
    Result<std::unique_ptr<SalesHistory>> opened = SalesHistory::Open(path, std::move(options));
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().text);
    return opened.ok() ? std::move(opened.value()) : nullptr;
}

// Sets a file's modification time to `seconds` (and no nanoseconds).
inline void SetModified(const std::string& path, int64_t seconds) {
    // utimensat takes the access time first and the modification time second; both are set to the
    // same second.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A mail folder and a history file in a fresh temporary folder.
class HistoryTest : public testing::Test {
protected:
    // Runs after the members below are initialised, so the history is already open when the mail
    // folder is made.
    HistoryTest() { std::filesystem::create_directories(folder); }

    // Writes a mail and gives it a known modification time.
    std::string WriteMail(std::string_view name, std::string_view text, int64_t modified = 1e9) {
        const std::string path = dir.Write("DiscardedMail/" + std::string(name), text);
        // Set after the write, because writing would put the current time back.
        SetModified(path, modified);
        return path;
    }

    // On failure the test is marked as failed and goes on with an empty report, so its later
    // checks may fail as well.
    ScanReport Scan(SalesHistory& on) {
        Result<ScanReport> report = on.Scan(folder);
        EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error().text);
        return report.ok() ? *report : ScanReport{};
    }
    ScanReport Scan() { return Scan(*history); }

    // Every stored receipt, oldest id first.
    std::vector<SalesRow> Rows(SalesHistory& on, const SalesFilter& filter = {}) {
        // The order asked for here does not matter, since the ids are sorted before the rows are
        // fetched. That makes the result independent of the sale times.
        Result<std::vector<int64_t>> ids = on.RowIds(filter, SalesColumn::Time, true);
        EXPECT_TRUE(ids.ok());
        if (!ids.ok()) {
            return {};
        }
        std::sort(ids->begin(), ids->end());
        Result<std::vector<SalesRow>> rows = on.RowsById(*ids);
        EXPECT_TRUE(rows.ok());
        return rows.ok() ? *rows : std::vector<SalesRow>{};
    }
    std::vector<SalesRow> Rows(const SalesFilter& filter = {}) { return Rows(*history, filter); }

    std::vector<std::string> Items(const SalesFilter& filter = {}) {
        std::vector<std::string> items;
        for (const SalesRow& row : Rows(filter)) {
            items.push_back(row.item);
        }
        return items;
    }

    // Members are initialised in this order, and each depends on those above: folder and dbPath
    // need dir, and history needs dbPath. They are destroyed in reverse, so the history closes
    // before its temporary folder goes.
    TempDir dir{"vendlore-history"};
    const std::string folder = dir.Path("DiscardedMail");
    // Nothing in this class makes the folders in this path, so opening the history has to cope
    // with their absence.
    const std::string dbPath = dir.Path("data/vendlore/app/history.sqlite3");
    std::unique_ptr<SalesHistory> history = OpenHistory(dbPath);
};

}  // namespace vendlore::test
