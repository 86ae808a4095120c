// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/log/LineLogger.h"
#include "core/log/LogFile.h"
#include "support/CaptureStderr.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

namespace fs = std::filesystem;

// Drives LogFile against real files in a temporary folder, then the line logger with such a file
// attached. The helpers below open a log, read a file's mode bits and build text of an exact size,
// so that size limits, permissions and refusals can be checked from the file system and not from
// what LogFile reports about itself. The logger tests share process-wide state, the file handed to
// SetLogFile, which the fixture clears after each test. There, captured standard error is the
// reference that the file's content is compared with.
std::unique_ptr<LogFile> OpenLog(const std::string& path) {
    Result<std::unique_ptr<LogFile>> opened = LogFile::Open(path);
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().text);
    return opened.ok() ? std::move(opened.value()) : nullptr;
}

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask keeps
// the permission and special bits and drops the file type. If lstat fails, the zeroed struct makes
// the result 0.
unsigned Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// `size` bytes of whole lines.
std::string LinesOfSize(size_t size, char fill) {
    // Size must be at least 1, because back() on an empty string is undefined. The text is one
    // long line: size 100 gives 99 fill characters and a line feed.
    std::string text(size, fill);
    text.back() = '\n';
    return text;
}

TEST(LogFile, StaysBelowOneMebibyteByMovingTheFileToDotOne) {
    constexpr size_t kLimit = kLogFileLimit;
    ASSERT_EQ(kLimit, 1024u * 1024u);
    const struct {
        const char* name;
        // Zero stands for no file at all, so that row also covers creating one.
        size_t before;  // size of the file already there
        size_t line;    // length of the line appended, its line feed included
        // The file must stay strictly below the limit: 1048475 bytes plus a line of 100 make
        // 1048575 and stay, while 1048476 plus 100 reach 1048576 and force a move.
        bool moved;
        size_t after;  // size of the file afterwards
    } rows[] = {
        {"line ends one byte below the limit", kLimit - 101, 100, false, kLimit - 1},
        {"line would end at the limit", kLimit - 100, 100, true, 100},
        {"file already over the limit", kLimit + 5, 10, true, 10},
        {"empty file, line one byte short", 0, kLimit - 1, false, kLimit - 1},
        {"empty file, line of the limit is cut", 0, kLimit, false, kLimit - 1},
        {"full file, longer line is cut in a new file", kLimit - 1, kLimit + 10, true, kLimit - 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        // A row without a file still gets a one-byte text here, since LinesOfSize cannot build an
        // empty one; that text is never written.
        const std::string before = LinesOfSize(row.before == 0 ? 1 : row.before, 'o');
        const std::string path =
            row.before == 0 ? dir.Path("vendlore.log") : dir.Write("vendlore.log", before);
        // An older kept file is put in place in every row, so a move has to replace it and an
        // append without a move has to leave it alone.
        dir.Write("vendlore.log.1", "the file kept before\n");
        const std::unique_ptr<LogFile> log = OpenLog(path);
        ASSERT_NE(log, nullptr);
        const std::string line = LinesOfSize(row.line, 'n');

        ASSERT_EQ(log->Append(line), std::nullopt);

        EXPECT_EQ(fs::file_size(path), row.after);
        const std::string now = dir.Read("vendlore.log");
        EXPECT_EQ(now.back(), '\n');
        // Also holds for the cut lines: the cut takes bytes before the line feed, so the next line
        // still starts on its own.
        EXPECT_EQ(now.substr(now.size() - 2), "n\n") << "the new line is at the end";
        // Compared whole but not printed: a megabyte would bury the message.
        EXPECT_TRUE(dir.Read("vendlore.log.1") == (row.moved ? before : "the file kept before\n"))
            << (row.moved ? "vendlore.log.1 is not the file before" : "vendlore.log.1 changed");
        if (row.moved) {
            EXPECT_EQ(Mode(path), 0600u);
        }
    }
}

TEST(LogFile, IsReadableByItsOwnerOnlyInFoldersOfItsOwn) {
    test::TempDir dir;
    const std::string path = dir.Path("state/vendlore/app/vendlore.log");
    ASSERT_NE(OpenLog(path), nullptr);
    EXPECT_EQ(Mode(path), 0600u);
    // Each folder on the way is created by Open, so each must deny group and others, not just the
    // innermost.
    for (const char* folder : {"state", "state/vendlore", "state/vendlore/app"}) {
        EXPECT_EQ(Mode(dir.Path(folder)) & 077, 0u) << folder;
    }

    // A file left open to others by an older run is closed to them, its lines kept.
    const std::string old = dir.Write("old.log", "kept\n");
    fs::permissions(old, fs::perms(0644));
    const std::unique_ptr<LogFile> log = OpenLog(old);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Mode(old), 0600u);
    ASSERT_EQ(log->Append("more\n"), std::nullopt);
    EXPECT_EQ(dir.Read("old.log"), "kept\nmore\n");
}

TEST(LogFile, RefusesAnythingButARegularFileInItsPlace) {
    test::TempDir dir;
    const std::string elsewhere = dir.Write("elsewhere.txt", "not a log\n");
    fs::create_directory(dir.Path("folder.log"));
    fs::create_symlink(elsewhere, dir.Path("link.log"));
    // Opening a FIFO for writing normally waits for a reader. The expected error shows that Open
    // returns at once instead of hanging.
    ASSERT_EQ(::mkfifo(dir.Path("fifo.log").c_str(), 0600), 0);
    dir.Write("file", "");
    const struct {
        const char* name;
        std::string path;
        std::string error;
    } rows[] = {
        {"folder", dir.Path("folder.log"), "open " + dir.Path("folder.log") + ": Is a directory"},
        {"symbolic link", dir.Path("link.log"),
         "open " + dir.Path("link.log") + ": Too many levels of symbolic links"},
        {"FIFO without a reader", dir.Path("fifo.log"),
         "open " + dir.Path("fifo.log") + ": No such device or address"},
        {"a file where a folder should be", dir.Path("file/vendlore.log"),
         "mkdir " + dir.Path("file") + ": Not a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Result<std::unique_ptr<LogFile>> opened = LogFile::Open(row.path);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().text, row.error);
    }
    // Proves that the link was not followed and its target neither truncated nor appended to.
    EXPECT_EQ(dir.Read("elsewhere.txt"), "not a log\n");
}

TEST(LogFile, FollowsTheFileWhenAnotherClientMovedItAside) {
    test::TempDir dir;
    const std::string path = dir.Path("vendlore.log");
    const std::unique_ptr<LogFile> log = OpenLog(path);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->Append("first\n"), std::nullopt);
    // An open descriptor follows a renamed file, so without a check of the path the second line
    // would land in vendlore.log.1.
    fs::rename(path, path + ".1");

    ASSERT_EQ(log->Append("second\n"), std::nullopt);

    EXPECT_EQ(dir.Read("vendlore.log.1"), "first\n");
    EXPECT_EQ(dir.Read("vendlore.log"), "second\n");
}

// The logger with a file: standard error still gets every line unchanged.
class LoggerWithFile : public ::testing::Test {
protected:
    // Runs before dir_ is destroyed, also when an assertion ends the test early, so the logger
    // does not keep a file from a folder that is going away.
    ~LoggerWithFile() override { SetLogFile(nullptr); }

    test::TempDir dir_;
    // Must stay below dir_, from which it is initialised.
    const std::string path_ = dir_.Path("vendlore.log");
};

TEST_F(LoggerWithFile, TheFileGetsTheLinesStandardErrorGets) {
    test::CaptureStderr capture;
    SetLogFile(OpenLog(path_));
    LogLine("Error reading response. ", "connection refused");
    LogLine("count", 42);
    SetLogFile(nullptr);
    LogLine("after the file was let go");

    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The first 20 characters are the timestamp. Two spaces follow the full stop: one from the
    // text itself and one that LogLine puts between its arguments.
    EXPECT_EQ(lines[0].substr(20), "Error reading response.  connection refused");
    EXPECT_EQ(dir_.Read("vendlore.log"), lines[0] + "\n" + lines[1] + "\n");
}

TEST_F(LoggerWithFile, AFailingFileIsDroppedWithOneLineAndStandardErrorGoesOn) {
    // Leaves room for fewer than 10 bytes, so the first logged line, 49 bytes with timestamp and
    // line feed, forces the move that must fail.
    dir_.Write("vendlore.log", LinesOfSize(kLogFileLimit - 10, 'o'));
    dir_.Write("vendlore.log.1/blocks-the-move", "");  // a folder with content cannot be replaced
    test::CaptureStderr capture;
    SetLogFile(OpenLog(path_));

    LogLine("a line that needs a new file");
    LogLine("next");

    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u) << capture.Text();
    EXPECT_EQ(lines[0].substr(20), "a line that needs a new file");
    // Only the part up to the system's reason is compared. The notice comes after the line that
    // failed, which itself still reached standard error.
    EXPECT_TRUE(lines[1].substr(20).starts_with("Log file no longer written: rename " + path_ +
                                                " to " + path_ + ".1: "))
        << lines[1];
    EXPECT_EQ(lines[2].substr(20), "next");
    EXPECT_EQ(fs::file_size(path_), kLogFileLimit - 10) << "nothing more went to the file";
}

}  // namespace
}  // namespace vendlore
