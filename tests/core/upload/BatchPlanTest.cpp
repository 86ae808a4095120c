// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/upload/BatchPlan.h"

namespace vendlore {
namespace {

// Pins down how a folder listing becomes an upload batch. InBatchOrder sorts the entries by bytes,
// IsMailFile picks those ending in exactly ".txt", and MailFilePlaces numbers the picked ones. The
// ledger maps a path to the size noted by NoteUploaded, and AlreadyUploaded skips a file only when
// both path and size match.
TEST(BatchPlan, TakesOnlyTxtEntriesForMailFiles) {
    const struct {
        std::string path;
        bool mail;
    } cases[] = {
        {"/d/a.txt", true},  {"/d/.txt", true},      {"/d/a.b.txt", true},
        {"/d/a.TXT", false}, {"/d/a.txt.gz", false}, {"/d/a.txt~", false},
        {"/d/a", false},     {"/d.txt/a", false},    {"/d/a.tx", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMailFile(FileUri{c.path}), c.mail) << c.path;
    }
}

// Reduces a listing to plain strings, which GoogleTest can compare and print, and keeps its order.
std::vector<std::string> PathsOf(const std::vector<FileUri>& listing) {
    std::vector<std::string> paths;
    for (const FileUri& entry : listing) {
        paths.push_back(entry.path);
    }
    return paths;
}

// The batch's order is its own, not whatever order the folder happened to be listed in.
TEST(BatchPlan, TakesTheListingByNameInByteOrder) {
    // '.' (0x2E) sorts before '0' (0x30), so "1.txt" precedes "10.txt", and '1' before '9' puts
    // "10.txt" ahead of "9.txt". Likewise 'B' (0x42), '_' (0x5F) and 'a' (0x61) follow their byte
    // values.
    const struct {
        const char* name;
        std::vector<FileUri> listing;
        std::vector<std::string> order;
    } rows[] = {
        {"reversed",
         {{"/d/c.txt"}, {"/d/b.txt"}, {"/d/a.txt"}},
         {"/d/a.txt", "/d/b.txt", "/d/c.txt"}},
        {"upper case before lower",
         {{"/d/a.txt"}, {"/d/B.txt"}, {"/d/_.txt"}},
         {"/d/B.txt", "/d/_.txt", "/d/a.txt"}},
        {"a name before its longer forms",
         {{"/d/a.txt.gz"}, {"/d/a.txt"}, {"/d/a"}},
         {"/d/a", "/d/a.txt", "/d/a.txt.gz"}},
        {"bytes, not digits' values",
         {{"/d/10.txt"}, {"/d/9.txt"}, {"/d/1.txt"}},
         {"/d/1.txt", "/d/10.txt", "/d/9.txt"}},
        {"empty", {}, {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PathsOf(InBatchOrder(row.listing)), row.order) << row.name;
    }
}

TEST(BatchPlan, NumbersMailFilesInListingOrderAndPassesOverTheRest) {
    const std::vector<FileUri> listing = {{"/d/a.txt"}, {"/d/b.log"}, {"/d/c.txt"},
                                          {"/d/sub"},   {"/d/e.txt"}, {"/d/f.TXT"}};
    // The result runs parallel to the listing, one number per entry. Places count from 1, and 0
    // marks an entry that is not a mail file and uses up no number.
    EXPECT_EQ(MailFilePlaces(listing), (std::vector<int>{1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(MailFilePlaces({}), std::vector<int>{});
    EXPECT_EQ(MailFilePlaces({{"/d/x.csv"}}), std::vector<int>{0});
}

TEST(BatchPlan, SkipsOnlyAFileTheLedgerHoldsAtTheSameSize) {
    // A noted size of 0 is not the same as no entry: "/d/b.txt" at 0 is skipped, "/d/c.txt" at 0
    // is not. Paths are compared as written, so a doubled slash makes another file.
    const Ledger ledger = {{"/d/a.txt", 120}, {"/d/b.txt", 0}};
    const struct {
        std::string path;
        int64_t size;
        bool skipped;
    } cases[] = {
        {"/d/a.txt", 120, true},   {"/d/a.txt", 121, false}, {"/d/a.txt", 119, false},
        {"/d/b.txt", 0, true},     {"/d/c.txt", 0, false},   {"/D/a.txt", 120, false},
        {"/d//a.txt", 120, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlreadyUploaded(ledger, c.path, c.size), c.skipped) << c.path << " " << c.size;
    }
}

TEST(BatchPlan, LedgerGetsTheSizeFromBeforeTheUpload) {
    Ledger ledger = {{"/d/a.txt", 10}, {"/d/b.txt", 20}};
    // Noting a known path replaces its size. The old size 10 then no longer matches, so a file of
    // that size would be uploaded again.
    NoteUploaded(ledger, "/d/a.txt", 15);
    NoteUploaded(ledger, "/d/c.txt", 0);
    EXPECT_EQ(ledger, (Ledger{{"/d/a.txt", 15}, {"/d/b.txt", 20}, {"/d/c.txt", 0}}));
    EXPECT_TRUE(AlreadyUploaded(ledger, "/d/a.txt", 15));
    EXPECT_FALSE(AlreadyUploaded(ledger, "/d/a.txt", 10));
}

}  // namespace
}  // namespace vendlore
