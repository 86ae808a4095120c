// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/files/FileSystem.h"
#include "support/Fifo.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

namespace fs = std::filesystem;

// Each entry is examined twice, by FactsOf, which follows a link, and by LinkFactsOf, which does
// not. The two kinds differ for the link rows and agree for the others.
TEST(FileSystem, FactsTellWhatStandsAtAPathWithAndWithoutFollowingLinks) {
    const test::TempDir dir("vendlore-facts");
    const std::string file = dir.Write("file.txt", "12345");
    const struct {
        const char* name;
        // Creates the entry when its row runs and returns the path to examine. The lambdas refer
        // to dir and file, so both must be declared before the table.
        std::function<std::string()> make;
        FileKind followed;
        FileKind unfollowed;
    } rows[] = {
        {"regular file", [&] { return file; }, FileKind::Regular, FileKind::Regular},
        {"folder", [&] { return dir.path(); }, FileKind::Folder, FileKind::Folder},
        {"link to a file",
         [&] {
             fs::create_symlink(file, dir.Path("file-link"));
             return dir.Path("file-link");
         },
         FileKind::Regular, FileKind::Link},
        {"link to a folder",
         [&] {
             // The link points back at the folder it stands in. That does no harm here, because
             // only the link's own facts and its target's are read and nothing walks the tree.
             fs::create_directory_symlink(dir.path(), dir.Path("folder-link"));
             return dir.Path("folder-link");
         },
         FileKind::Folder, FileKind::Link},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = row.make();
        FileFacts followed;
        FileFacts unfollowed;
        // These calls return 0 or an errno value and fill the facts through the second argument.
        // On a failure the kinds checked below would mean nothing.
        ASSERT_EQ(FactsOf(path, followed), 0);
        ASSERT_EQ(LinkFactsOf(path, unfollowed), 0);
        EXPECT_EQ(followed.kind, row.followed);
        EXPECT_EQ(unfollowed.kind, row.unfollowed);
        // This process made every entry, so each must count as ours, also when reached through a
        // link.
        EXPECT_TRUE(followed.ours);
        EXPECT_TRUE(Exists(path));
    }
}

TEST(FileSystem, FactsGiveSizeTimeAndTheFileBehindEveryName) {
    const test::TempDir dir("vendlore-facts");
    const std::string file = dir.Write("file.txt", "12345");
    // A time well in the past cannot be mistaken for the moment the file was created, which a
    // wrong time field might report.
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(30);
    fs::last_write_time(file, when);
    fs::create_symlink(file, dir.Path("link"));

    FileFacts byName;
    FileFacts byLink;
    ASSERT_EQ(FactsOf(file, byName), 0);
    ASSERT_EQ(FactsOf(dir.Path("link"), byLink), 0);
    EXPECT_EQ(byName.size, 5);
    // The file clock may count from an epoch of its own, so the time is converted to the system
    // clock before it is cut to whole seconds.
    const auto expected = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::file_clock::to_sys(when).time_since_epoch())
                              .count();
    EXPECT_EQ(byName.modifiedSeconds, expected);
    // Integer division drops the fraction of a second, so both fields have to name the same
    // second.
    EXPECT_EQ(byName.modifiedNs / 1'000'000'000, expected);
    // Identity and device together say which file it is, so a path and a link to it must give the
    // same pair.
    EXPECT_EQ(byLink.identity, byName.identity);
    EXPECT_EQ(byLink.device, byName.device);

    FileFacts other;
    // Same length and same content as file.txt, yet a different identity: it belongs to the file,
    // not to what is in it.
    ASSERT_EQ(FactsOf(dir.Write("other.txt", "12345"), other), 0);
    EXPECT_NE(other.identity, byName.identity);
}

TEST(FileSystem, MissingPathsAreToldAsSuch) {
    const test::TempDir dir("vendlore-facts");
    FileFacts facts;
    EXPECT_EQ(FactsOf(dir.Path("none"), facts), ENOENT);
    // A missing folder on the way gives the same error as a missing last name.
    EXPECT_EQ(LinkFactsOf(dir.Path("none/deeper"), facts), ENOENT);
    EXPECT_FALSE(Exists(dir.Path("none")));
    // Creating a link does not require its target to exist. FactsOf follows this one and finds
    // nothing.
    fs::create_symlink(dir.Path("none"), dir.Path("dangling"));
    EXPECT_EQ(FactsOf(dir.Path("dangling"), facts), ENOENT);
    EXPECT_TRUE(Exists(dir.Path("dangling")));  // the link itself is there
}

TEST(FileSystem, OpeningWithoutFollowingRefusesALinkAndExclusiveRefusesAnything) {
    const test::TempDir dir("vendlore-open");
    const std::string target = dir.Write("target.txt", "kept");
    fs::create_symlink(target, dir.Path("link"));
    // kOpenNoFollow is what makes the first open fail with ELOOP; without it the open would go
    // through the link to target.txt.
    const unsigned create = kOpenWrite | kOpenCreate | kOpenNoFollow;
    int fd = -1;
    EXPECT_EQ(OpenPath(dir.Path("link"), create, 0600, fd), ELOOP);
    // With exclusive creation any existing name is an error, a link included, so the result is
    // EEXIST rather than ELOOP.
    EXPECT_EQ(OpenPath(dir.Path("link"), create | kOpenExclusive, 0600, fd), EEXIST);
    EXPECT_EQ(OpenPath(target, create | kOpenExclusive, 0600, fd), EEXIST);
    EXPECT_EQ(dir.Read("target.txt"), "kept");
    // Creating covers only the last name of the path; a missing folder before it is not made.
    EXPECT_EQ(OpenPath(dir.Path("none/new.txt"), create, 0600, fd), ENOENT);
}

// Every append opens and closes the file by itself, so the second text can only land after the
// first because of kOpenAppend, not because of a position kept between calls.
TEST(FileSystem, WritesAppendsAndReadsThroughDescriptors) {
    const test::TempDir dir("vendlore-open");
    const std::string path = dir.Path("log.txt");
    // An ASSERT inside a lambda leaves only the lambda. After a failed append the test goes on,
    // and the reads below fail too.
    const auto append = [&](const std::string& text) {
        int fd = -1;
        ASSERT_EQ(OpenPath(path, kOpenWrite | kOpenAppend | kOpenCreate, 0600, fd), 0);
        size_t done = 0;
        ASSERT_EQ(WriteSome(fd, text.data(), text.size(), done), 0);
        EXPECT_EQ(done, text.size());
        EXPECT_EQ(SyncToDisk(fd), 0);
        EXPECT_EQ(CloseFile(fd), 0);
    };
    append("one\r\n");
    append("two\n");

    int fd = -1;
    ASSERT_EQ(OpenPath(path, kOpenRead, 0, fd), 0);
    char buffer[64];
    size_t done = 0;
    ASSERT_EQ(ReadSome(fd, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(std::string(buffer, done), "one\r\ntwo\n");  // bytes as written, no translation
    // The end of the file is not an error: the call returns 0 and reports zero bytes.
    ASSERT_EQ(ReadSome(fd, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(done, 0U);
    FileFacts facts;
    ASSERT_EQ(OpenFileFactsOf(fd, facts), 0);
    EXPECT_EQ(facts.kind, FileKind::Regular);
    // "one\r\n" is 5 bytes and "two\n" is 4, so 9 also shows that the carriage return was kept.
    EXPECT_EQ(facts.size, 9);
    EXPECT_EQ(CloseFile(fd), 0);

    // Opening alone must empty the file, since nothing is written before the close. The mode is 0
    // because without kOpenCreate no file is made that could use it.
    ASSERT_EQ(OpenPath(path, kOpenWrite | kOpenTruncate, 0, fd), 0);
    EXPECT_EQ(CloseFile(fd), 0);
    EXPECT_EQ(dir.Read("log.txt"), "");
}

TEST(FileSystem, RenamingReplacesTheTargetAndRemovingLeavesNothing) {
    const test::TempDir dir("vendlore-rename");
    const std::string from = dir.Write("new.txt", "new");
    const std::string to = dir.Write("old.txt", "old");
    // The target already exists, and renaming must replace it rather than refuse.
    ASSERT_EQ(RenamePath(from, to), 0);
    EXPECT_EQ(dir.Read("old.txt"), "new");
    EXPECT_FALSE(Exists(from));
    // The source is gone after the first rename. The removal that follows succeeds, which shows
    // that the failed rename left the target in place.
    EXPECT_EQ(RenamePath(from, to), ENOENT);
    EXPECT_EQ(RemovePath(to), 0);
    EXPECT_FALSE(Exists(to));
    EXPECT_EQ(RemovePath(to), ENOENT);
}

TEST(FileSystem, FoldersAreMadeOnceAndListedWithoutDots) {
    const test::TempDir dir("vendlore-folders");
    const std::string folder = dir.Path("made");
    ASSERT_EQ(MakeFolder(folder), 0);
    EXPECT_EQ(MakeFolder(folder), EEXIST);
    // Makes one level only; missing parents are an error.
    EXPECT_EQ(MakeFolder(dir.Path("none/deeper")), ENOENT);
    FileFacts facts;
    ASSERT_EQ(FactsOf(folder, facts), 0);
    EXPECT_EQ(facts.kind, FileKind::Folder);
    // 077 selects the bits of group and others: 0700 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(facts.permissions & 077, 0U);  // private from the start

    dir.Write("made/b.txt", "");
    // The bytes C3 A9 are one accented letter in UTF-8. The name, with its space, must come back
    // from the listing byte for byte.
    dir.Write("made/a b\xc3\xa9.txt", "");
    ASSERT_EQ(MakeFolder(dir.Path("made/sub")), 0);
    std::vector<std::string> names;
    ASSERT_EQ(FolderEntryNames(folder, names), 0);
    // The system lists a folder in no particular order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a b\xc3\xa9.txt", "b.txt", "sub"}));

    // Emptied first, so that the last check shows a failed listing adds no names.
    names.clear();
    EXPECT_EQ(FolderEntryNames(dir.Path("none"), names), ENOENT);
    EXPECT_TRUE(names.empty());
}

TEST(FileSystem, ResolvedPathFollowsEveryLink) {
    const test::TempDir dir("vendlore-resolve");
    const std::string file = dir.Write("real/file.txt", "x");
    fs::create_directory_symlink(dir.Path("real"), dir.Path("folder-link"));
    // Two links lie on the way: file-link leads to folder-link/file.txt, and folder-link leads to
    // real. Resolving only the last name would still leave a link in the path.
    fs::create_symlink(dir.Path("folder-link/file.txt"), dir.Path("file-link"));
    const std::optional<std::string> resolved = ResolvedPath(dir.Path("file-link"));
    ASSERT_TRUE(resolved);
    // Compared with the canonical path because the temporary folder may itself be reached through
    // a link.
    EXPECT_EQ(fs::path(*resolved), fs::canonical(file));
    EXPECT_FALSE(ResolvedPath(dir.Path("none")));
}

TEST(FileSystem, MayWriteFollowsTheReadOnlyMark) {
    const test::TempDir dir("vendlore-write");
    const std::string file = dir.Write("file.txt", "x");
    EXPECT_EQ(MayWrite(file, FileKind::Regular), 0);
    EXPECT_EQ(MayWrite(dir.path(), FileKind::Folder), 0);
    EXPECT_EQ(MayWrite(dir.Path("none"), FileKind::Regular), ENOENT);
    fs::permissions(file, fs::perms::owner_read);
    // Permission bits do not hold root back, so the read-only mark has no effect for that user and
    // the last check cannot be made.
    if (MayWrite(file, FileKind::Regular) == 0) {
        GTEST_SKIP() << "this user may write any file (root)";
    }
    EXPECT_EQ(MayWrite(file, FileKind::Regular), EACCES);
}

#ifndef _WIN32
// Opening a FIFO for reading normally waits until something opens it for writing. With
// kOpenNonBlocking the open must return at once.
TEST(FileSystem, AFifoIsNeitherFileNorFolderAndANonBlockingOpenDoesNotWait) {
    const test::TempDir dir("vendlore-fifo");
    const test::UnblockedFifo fifo(dir.Path("fifo"));
    FileFacts facts;
    ASSERT_EQ(FactsOf(fifo.path(), facts), 0);
    EXPECT_EQ(facts.kind, FileKind::Other);
    int fd = -1;
    ASSERT_EQ(OpenPath(fifo.path(), kOpenRead | kOpenNonBlocking, 0, fd), 0);
    EXPECT_EQ(EndNonBlocking(fd), 0);
    EXPECT_EQ(CloseFile(fd), 0);
}

TEST(FileSystem, PermissionsAreSetByPathAndByDescriptor) {
    const test::TempDir dir("vendlore-modes");
    const std::string path = dir.Write("file.txt", "x");
    FileFacts facts;
    ASSERT_EQ(SetPermissions(path, 0640), 0);
    ASSERT_EQ(FactsOf(path, facts), 0);
    EXPECT_EQ(facts.permissions, 0640U);
    int fd = -1;
    ASSERT_EQ(OpenPath(path, kOpenRead, 0, fd), 0);
    // Uses a second, different mode, so the check below cannot pass on what the first call set. A
    // read-only descriptor is enough, because changing the mode depends on owning the file and not
    // on write access.
    ASSERT_EQ(SetOpenFilePermissions(fd, 0600), 0);
    EXPECT_EQ(CloseFile(fd), 0);
    ASSERT_EQ(FactsOf(path, facts), 0);
    EXPECT_EQ(facts.permissions, 0600U);
}
#endif

}  // namespace
}  // namespace vendlore
