// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/log/LineLogger.h"
#include "platform/log/LogLocation.h"
#include "support/CaptureStderr.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

namespace fs = std::filesystem;

// Checks where the log file belongs and what happens when logging to it starts. The path rule gets
// home and state folder as arguments, so its rows need no environment. The other tests start a log
// inside a temporary folder, capture stderr and compare both outputs. The log target outlives a
// single call, so the fixture resets it after each test.
TEST(LogLocation, FollowsTheXdgStateFolder) {
    const struct {
        const char* home;
        const char* xdgStateHome;
        std::string path;
    } rows[] = {
        {"/home/ann", "", "/home/ann/.local/state/vendlore/app.id/vendlore.log"},
        {"/home/ann/", "", "/home/ann/.local/state/vendlore/app.id/vendlore.log"},
        {"/home/ann", "/var/state/ann/", "/var/state/ann/vendlore/app.id/vendlore.log"},
        {"/home/ann", "relative/state", "/home/ann/.local/state/vendlore/app.id/vendlore.log"},
        {"/", "", "/.local/state/vendlore/app.id/vendlore.log"},
        {"", "", ".local/state/vendlore/app.id/vendlore.log"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.home) + " | " + row.xdgStateHome);
        EXPECT_EQ(LogFilePathFor(row.home, row.xdgStateHome, "app.id"), row.path);
    }
}

class StartLogFileTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so logging lets go of the file
    // while its folder still exists.
    ~StartLogFileTest() override { SetLogFile(nullptr); }

    test::TempDir dir_;
    // Built from dir_, which therefore has to be declared first.
    const std::string path_ = dir_.Path("state/vendlore/app.id/vendlore.log");
};

TEST_F(StartLogFileTest, ALogThatCannotBeOpenedIsSaidInOneLineAndLoggingGoesOn) {
    fs::create_directories(path_);  // a folder in the file's place
    test::CaptureStderr capture;

    StartLogFile(path_);
    LogLine("the client goes on");

    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u) << capture.Text();
    // Skips the twenty characters of the timestamp, which differ from run to run.
    EXPECT_EQ(lines[0].substr(20), "Log file not written: open " + path_ + ": Is a directory");
    EXPECT_EQ(lines[1].substr(20), "the client goes on");
}

TEST_F(StartLogFileTest, WritesTheLinesAndClosesItsFoldersToOthers) {
    const std::string appFolder = dir_.Path("state/vendlore/app.id");
    fs::create_directories(appFolder);
    for (const std::string& folder : {dir_.Path("state/vendlore"), appFolder}) {
        // Set explicitly, because the mode a new folder gets depends on the umask. The 0700
        // expected below must then come from starting the log.
        fs::permissions(folder, fs::perms(0755));
    }
    test::CaptureStderr capture;

    StartLogFile(path_);
    LogLine("into the file");
    SetLogFile(nullptr);

    // The file is to hold the same bytes as stderr, timestamps included.
    EXPECT_EQ(dir_.Read("state/vendlore/app.id/vendlore.log"), capture.Text());
    for (const std::string& folder : {dir_.Path("state/vendlore"), appFolder}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

}  // namespace
}  // namespace vendlore
