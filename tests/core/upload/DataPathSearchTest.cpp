// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AbortSignal.h"
#include "core/upload/DataPathSearch.h"
#include "core/upload/MailFolder.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

using Paths = std::vector<std::string>;

// Builds folder trees in a temporary folder of each test's own and gives full paths into it, since
// the search passes over relative places.
class DataPathSearchTest : public ::testing::Test {
protected:
    // Makes the mail folder below `dataPath` (relative to the temp folder); returns its full path.
    std::string MakeGame(const std::string& dataPath) const {
        const std::string full = dir_.Path(dataPath);
        // The sub-path brings its own leading separator, so it is appended as text; joining it as
        // an absolute path would discard the part before it.
        std::filesystem::create_directories(full + std::string(kMailSubPath));
        return full;
    }
    std::string At(const std::string& name) const { return dir_.Path(name); }

    test::TempDir dir_{"vendlore-data-paths"};
};

// Depth counts levels below the place, and 0 looks at the place itself only. Thus "share/a/b" is
// missed at depth 1 while "deep/a/b" is found at depth 2. Results follow the order of the places,
// and a missing place does not make the search incomplete.
TEST_F(DataPathSearchTest, FindsTheSubPathWithinEachPlacesDepth) {
    const std::string flat = MakeGame("config");
    const std::string one = MakeGame("share/game");
    MakeGame("share/a/b");  // two levels below a place of depth 1
    const std::string two = MakeGame("deep/a/b");

    const DataPathsFound found = FindDataPaths(
        {{At("config"), 0}, {At("share"), 1}, {At("deep"), 2}, {At("nowhere"), 2}}, {});

    EXPECT_EQ(found.dataPaths, (Paths{flat, one, two}));
    EXPECT_TRUE(found.complete);
}

// A star stands for one level, and the depth counts from the folders it matches: LocalLow is a hit
// itself, Maker lies one level below Roaming. Prefix 441 lacks "pfx", 442 has no users and 443 is
// a file; none of them stops the search.
TEST_F(DataPathSearchTest, AStarStandsForEveryFolderAtItsLevel) {
    const std::string wine = MakeGame("prefix/users/me/AppData/LocalLow");
    const std::string steam = MakeGame("compat/440/pfx/users/steamuser/AppData/Roaming/Maker");
    MakeGame("compat/441/other/users/x/AppData/Local");  // not what the place names
    ASSERT_TRUE(std::filesystem::create_directories(At("compat/442/pfx/users")));
    dir_.Write("compat/443", "a file where a prefix would be");

    const DataPathsFound found = FindDataPaths(
        {{At("prefix/users/*/AppData/*"), 1}, {At("compat/*/pfx/users/*/AppData/*"), 1}}, {});

    EXPECT_EQ(found.dataPaths, (Paths{wine, steam}));
}

// Hidden folders are not entered on the way down, but a place may name one outright, as with
// ".wine". The relative "home" and the empty place yield nothing.
TEST_F(DataPathSearchTest, PassesOverHiddenFoldersAndRelativePlaces) {
    MakeGame("home/.cache/game");
    const std::string named = MakeGame("home/.wine/users/u");

    const DataPathsFound found =
        FindDataPaths({{At("home"), 2}, {At("home/.wine/users/*"), 0}, {"home", 2}, {"", 2}}, {});

    EXPECT_EQ(found.dataPaths, (Paths{named}));
}

// The game folder can be reached by its real path and through the link, and is reported under the
// path from the earlier place. Stopping at the depth is a normal end, so complete stays true.
TEST_F(DataPathSearchTest, AFolderReachedTwiceThroughALinkIsOfferedOnce) {
    const std::string real = MakeGame("share/Steam/game");
    ASSERT_TRUE(std::filesystem::create_directories(At("home/.steam")));
    ASSERT_EQ(::symlink(At("share/Steam").c_str(), At("home/.steam/steam").c_str()), 0);
    // A link back up makes a loop that only the depth ends.
    ASSERT_EQ(::symlink(At("share").c_str(), At("share/Steam/up").c_str()), 0);

    const DataPathsFound found =
        FindDataPaths({{At("share"), 3}, {At("home/.steam/steam"), 1}}, {});

    EXPECT_EQ(found.dataPaths, (Paths{real}));
    EXPECT_TRUE(found.complete);
}

// Each row stops the search before it can list "a", so the result is empty and marked incomplete,
// which tells it apart from a full search without a hit.
TEST_F(DataPathSearchTest, ALimitReachedOrAnAbortCutsTheSearchShort) {
    MakeGame("a/game");
    const std::vector<DataPlace> places = {{At("a"), 1}};
    AbortSignal aborted;
    aborted.Abort();
    const struct {
        const char* name;
        DataPathSearchLimits limits;
        const AbortSignal* abort;
    } rows[] = {
        {"no time", {.folders = 100, .time = std::chrono::milliseconds(0)}, nullptr},
        {"no folders to list", {.folders = 0}, nullptr},
        {"aborted", {}, &aborted},
    };
    for (const auto& row : rows) {
        const DataPathsFound found = FindDataPaths(places, row.limits, row.abort);
        EXPECT_FALSE(found.complete) << row.name;
        EXPECT_EQ(found.dataPaths, Paths{}) << row.name;
    }
    // The same place under default limits does give the folder, so the empty results above come
    // from the limits and the abort.
    EXPECT_EQ(FindDataPaths(places, {}).dataPaths, (Paths{At("a/game")}));
}

}  // namespace
}  // namespace vendlore
