// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/FileUris.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

// The scheme keeps the case it was written in, and for schemes other than file the slashes stay in
// the path, as in //host/x. Length matters for file: the seven characters of file:/x are refused,
// while the eight of file:/xy give /xy.
TEST(FileUris, ParsesTheSchemeAndThePath) {
    const struct {
        std::string_view text;
        bool ok;
        std::string scheme, path;
    } cases[] = {
        {"file:///Users/a b/Game Data/DiscardedMail", true, "file",
         "/Users/a b/Game Data/DiscardedMail"},
        {"FILE:///d", true, "FILE", "/d"},
        {"file:///", true, "file", "/"},
        {"file://", false, "", ""},
        {"file:/x", false, "", ""},
        {"file:/xy", true, "file", "/xy"},
        {"file://rel/x", true, "file", "rel/x"},
        {"https://host/x", true, "https", "//host/x"},
        {"no scheme here", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        const Result<ParsedUri> uri = ParseUri(c.text);
        // Stops the test on a mismatch, because the scheme and path can be read only from a result
        // that is ok.
        ASSERT_EQ(uri.ok(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(uri->scheme, c.scheme) << c.text;
            EXPECT_EQ(uri->path, c.path) << c.text;
        }
    }
}

// The extension runs from the last dot of the last path part, dot included. So /d.x/mail has none,
// .hidden is all extension, and mail. ends in a bare dot.
TEST(FileUris, ExtensionNameAndJoin) {
    const struct {
        std::string path, extension, name;
    } cases[] = {
        {"/d/mail.txt", ".txt", "mail.txt"}, {"/d/MAIL.TXT", ".TXT", "MAIL.TXT"},
        {"/d.x/mail", "", "mail"},           {"/d/.hidden", ".hidden", ".hidden"},
        {"/d/a.b.txt", ".txt", "a.b.txt"},   {"/d/mail.", ".", "mail."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UriExtension(FileUri{c.path}), c.extension) << c.path;
        EXPECT_EQ(UriName(FileUri{c.path}), c.name) << c.path;
    }
    // Joining also tidies the folder: repeated slashes become one, a single dot is dropped and a
    // double dot takes away the part before it. /d/./e/.. is thus /d, and adding a gives /d/a. A
    // relative folder stays relative.
    const struct {
        std::string folder, name, joined;
    } joins[] = {
        {"/d", "a.txt", "/d/a.txt"},
        {"/d/", "a.txt", "/d/a.txt"},
        {"//d//e/", "a", "/d/e/a"},
        {"/d/./e/..", "a", "/d/a"},
        {"/", "a", "/a"},
        {"rel", "a", "rel/a"},
    };
    for (const auto& j : joins) {
        EXPECT_EQ(JoinPath(j.folder, j.name), j.joined) << j.folder << " + " << j.name;
    }
}

TEST(FileUris, ListsEveryEntrySortedByBytes) {
    test::TempDir dir;
#ifdef _WIN32
    constexpr bool kFoldsCase = true;  // "B.txt" would be "b.txt" written again
#else
    constexpr bool kFoldsCase = false;
#endif
    for (const char* name : {"b.txt", "a.txt", "B.txt", ".hidden", "notes.csv", "\xc3\xa9.txt"}) {
        // Compared as a string_view, since == on two char pointers would compare addresses and not
        // text.
        if (!kFoldsCase || std::string_view(name) != "B.txt") {
            dir.Write(name, "x");
        }
    }
    std::filesystem::create_directory(dir.Path("old"));
    // The slash at the end must not be doubled in the paths that come back.
    const Result<std::vector<FileUri>> entries = ListFolder(ParsedUri{"file", dir.path() + "/"});
    ASSERT_TRUE(entries.ok()) << entries.error().text;
    std::vector<std::string> paths;
    for (const FileUri& entry : *entries) {
        paths.push_back(entry.path);
    }
    // Byte order, not alphabetical order: the dot is 0x2E, B is 0x42, a is 0x61, and the accented
    // letter starts with 0xC3, so it comes last. The subfolder takes its place among the files.
    std::vector<std::string> expected = {
        dir.Path(".hidden"),   dir.Path("B.txt"), dir.Path("a.txt"),        dir.Path("b.txt"),
        dir.Path("notes.csv"), dir.Path("old"),   dir.Path("\xc3\xa9.txt"),
    };
    if (kFoldsCase) {
        std::erase(expected, dir.Path("B.txt"));
    }
    EXPECT_EQ(paths, expected);
}

TEST(FileUris, ListingFailsForMissingFoldersAndOtherSchemes) {
    test::TempDir dir;
    const Result<std::vector<FileUri>> missing = ListFolder(ParsedUri{"file", dir.Path("nope")});
    ASSERT_FALSE(missing.ok());
    // The text names the step, the path and the system's reason, so a change of wording in the
    // listing shows up here.
    EXPECT_EQ(missing.error().text, "open " + dir.Path("nope") + ": No such file or directory");
    EXPECT_FALSE(ListFolder(ParsedUri{"https", "//host/x"}).ok());
    // A path that exists but is a regular file is an error as well, not an empty list.
    const Result<std::vector<FileUri>> notFolder =
        ListFolder(ParsedUri{"file", dir.Write("f.txt", "x")});
    EXPECT_FALSE(notFolder.ok());
}

}  // namespace
}  // namespace vendlore
