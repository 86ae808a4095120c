// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "core/files/LocalFile.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

namespace fs = std::filesystem;

// Opening a FIFO that has no writer can block for good, so every read runs on its own thread with
// a limit of ten seconds. Links are followed, and what counts is the kind of file they lead to.
TEST(RegularFile, ReadsRegularFilesAndRefusesEverythingElseAtOnce) {
    const test::TempDir dir("vendlore-regular");
    // The length is given because a string built from the bare literal would stop at the first
    // NUL. The parts are 8 bytes up to the line feed, the NUL, 4 for "tail" and the literal's own
    // terminating NUL, 14 in all.
    const std::string content = std::string("{\"a\":1}\n\0tail", 14);
    dir.Write("plain.json", content);
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool regular;
    } rows[] = {
        {"regular file",
         [&](const std::string& path) { fs::copy_file(dir.Path("plain.json"), path); }, true},
        {"link to a regular file",
         [&](const std::string& path) { fs::create_symlink(dir.Path("plain.json"), path); }, true},
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         false},
        {"link to a FIFO",
         [&](const std::string& path) {
             ASSERT_EQ(::mkfifo((path + ".fifo").c_str(), 0600), 0);
             fs::create_symlink(path + ".fifo", path);
         },
         false},
        {"link to /dev/zero",
         [](const std::string& path) { fs::create_symlink("/dev/zero", path); }, false},
        {"folder", [](const std::string& path) { fs::create_directory(path); }, false},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new name for each row, since copying, linking and mkfifo all fail on a path that
        // exists.
        const std::string path = dir.Path("file" + std::to_string(++number) + ".json");
        row.make(path);
        // The async policy forces a thread; a deferred call would not start until get(). The
        // future's destructor waits for that thread, so a blocked read has to be released before
        // the loop goes on.
        auto reading = std::async(std::launch::async, [&] { return ReadRegularFile(path); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Stuck in open() on the FIFO: a writer lets it go, so the test can end.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing fails when nothing has the FIFO open for reading,
            // and then there is nothing to close.
            if (writer >= 0) {
                ::close(writer);
            }
            ADD_FAILURE() << "the read is still waiting";
            continue;
        }
        const Result<FileContent> read = reading.get();
        if (row.regular) {
            ASSERT_TRUE(read.ok()) << read.error().text;
            EXPECT_EQ(read->view(), content);
        } else {
            ASSERT_FALSE(read.ok());
            // The error names the path that was asked for, not the target of a link.
            EXPECT_EQ(read.error().text, "open " + path + ": not a regular file");
        }
    }
}

TEST(RegularFile, MissingFileIsAnOpenError) {
    const test::TempDir dir("vendlore-regular");
    const Result<FileContent> read = ReadRegularFile(dir.Path("none.json"));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text, "open " + dir.Path("none.json") + ": No such file or directory");
}

}  // namespace
}  // namespace vendlore
