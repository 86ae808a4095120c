// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/ReplacementFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/files/MoveAside.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would show its own mode and not its target's. On failure it gives 0xFFFF,
// which no real result can equal because the mask allows at most 07777.
unsigned Mode(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
}

// Hidden names are listed too, so a temporary file left behind shows up in the comparisons.
// Sorting is needed because a folder is read in no fixed order.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using test::ScopedUmask;

// The mask 027 tells the ways of setting a mode apart. A creation mode passes through it: 0644
// becomes 0640. Kept and exact modes must not: 0604 and 0606 would both shrink to 0600 if they
// were only given at creation.
TEST(ReplacementFile, GivesTheModeTheOptionsAskFor) {
    const ScopedUmask umask(027);
    const struct {
        const char* name;
        bool existing;  // an old file with mode 0604 is replaced
        ReplacementFile::Options options;
        unsigned mode;
    } rows[] = {
        {"new, default", false, {}, 0640},
        {"new, created 0644", false, {.createMode = 0644}, 0640},
        {"replaced, mode not kept", true, {}, 0640},
        {"replaced, mode kept", true, {.keepMode = true}, 0604},
        {"new, exact 0600", false, {.exactMode = 0600}, 0600},
        {"replaced, exact 0606 over the kept mode",
         true,
         {.keepMode = true, .exactMode = 0606},
         0606},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh folder for each row, so that the "new" rows really start without a file.
        const test::TempDir dir("vendlore-replace");
        const std::string path = dir.Path("file");
        if (row.existing) {
            dir.Write("file", "old");
            // chmod ignores the umask, so the old file gets exactly 0604.
            ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
        }
        ASSERT_FALSE(ReplaceFileContent(path, "new", row.options));
        EXPECT_EQ(dir.Read("file"), "new");
        EXPECT_EQ(Mode(path), row.mode);
        // Nothing but the file may remain; a leftover temporary would be a second name.
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"file"});
    }
}

TEST(ReplacementFile, AHiddenTemporaryStandsBesideTheFileUntilTheCommit) {
    const struct {
        bool hidden;
        std::string prefix;
    } rows[] = {{false, "file.part-"}, {true, ".file.part-"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prefix);
        const test::TempDir dir("vendlore-replace");
        Result<ReplacementFile> file = ReplacementFile::Create(
            dir.Path("file"), {.temporaryTag = ".part-", .hiddenTemporary = row.hidden});
        ASSERT_TRUE(file) << file.error().text;
        // Taken between Create and Commit. The single entry is the temporary, so the final name
        // does not exist yet.
        const std::vector<std::string> during = Names(dir.path());
        ASSERT_EQ(during.size(), 1u);
        // rfind from position 0 tests only for a match at the start. The rest of the name after
        // the tag is left open.
        EXPECT_EQ(during[0].rfind(row.prefix, 0), 0u) << during[0];
        ASSERT_FALSE(file->Write("content"));
        ASSERT_FALSE(file->Commit());
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"file"});
        EXPECT_EQ(dir.Read("file"), "content");
    }
}

// 2026-12-16 07:15:02 in the zone the test runs in.
std::time_t DamageTime() {
    // tm counts years from 1900 and months from 0, so 11 is December. With tm_isdst at -1, mktime
    // works out itself whether summer time applies.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = 7;
    local.tm_min = 15;
    local.tm_sec = 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The plain name and the one ending in -2 are taken, so the file gets -3. The -2 entry is a
// dangling link, which a check that follows links would take for a free name.
TEST(MoveAside, TakesTheFirstFreeNameAndMovesLinksAndCompanionsAlong) {
    const test::TempDir dir("vendlore-aside");
    const std::string path = dir.Write("db", "damaged");
    dir.Write("db-wal", "wal");
    dir.Write("other", "x");
    // Names already taken, a dangling link among them.
    dir.Write("db.damaged-20261216-071502", "earlier");
    fs::create_symlink("nowhere", dir.Path("db.damaged-20261216-071502-2"));

    // The -wal file moves along and keeps its suffix after the new name. There is no db-shm, and a
    // missing companion is not an error.
    Result<std::string> moved = MoveAside(path, DamageTime(), {"-wal", "-shm"});
    ASSERT_TRUE(moved) << moved.error().text;
    EXPECT_EQ(*moved, dir.Path("db.damaged-20261216-071502-3"));
    EXPECT_EQ(dir.Read("db.damaged-20261216-071502-3"), "damaged");
    EXPECT_EQ(dir.Read("db.damaged-20261216-071502-3-wal"), "wal");
    EXPECT_EQ(dir.Read("db.damaged-20261216-071502"), "earlier");

    // A link is moved as the link; what it names stays where it is.
    fs::create_symlink("other", path);
    // The first move left path free for the link. The time is the same as before, so the search
    // passes three taken names and ends at -4.
    moved = MoveAside(path, DamageTime());
    ASSERT_TRUE(moved) << moved.error().text;
    EXPECT_EQ(*moved, dir.Path("db.damaged-20261216-071502-4"));
    EXPECT_TRUE(fs::is_symlink(*moved));
    EXPECT_EQ(dir.Read("other"), "x");
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{
                  "db.damaged-20261216-071502", "db.damaged-20261216-071502-2",
                  "db.damaged-20261216-071502-3", "db.damaged-20261216-071502-3-wal",
                  "db.damaged-20261216-071502-4", "other"}));
}

// With no file to move, the error must give the source, the name chosen for it and the system's
// reason.
TEST(MoveAside, AFileThatCannotMoveIsNamedInTheError) {
    const test::TempDir dir("vendlore-aside");
    const Result<std::string> moved = MoveAside(dir.Path("missing"), DamageTime());
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().text, "cannot move " + dir.Path("missing") + " to " +
                                      dir.Path("missing.damaged-20261216-071502") +
                                      ": No such file or directory");
}

}  // namespace
}  // namespace vendlore
