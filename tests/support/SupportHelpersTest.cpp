// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "support/CaptureStderr.h"
#include "support/Gzip.h"
#include "support/TempDir.h"

namespace vendlore::test {
namespace {

namespace fs = std::filesystem;

// The parent of HOME is taken as the root of the run, and all four folders must exist below it, so
// tests stay out of the user's own settings.
TEST(TestMainTest, RunsWithPrivateHomeAndXdgFoldersAndCLocale) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root = fs::path(home).parent_path();
    EXPECT_NE(root.filename().string().find("vendlore-tests-"), std::string::npos) << home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        SCOPED_TRACE(variable);
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(fs::is_directory(value));
        // The added slash makes this a folder match: without it, root "/tmp/a" would also accept
        // "/tmp/ab/x".
        EXPECT_TRUE(std::string(value).starts_with(root.string() + "/")) << value;
    }
    EXPECT_STREQ(std::getenv("LC_ALL"), "C");
}

TEST(TempDirTest, WritesAndReadsFilesAndRemovesEverythingAtTheEnd) {
    // Declared outside the block so the path can still be checked once TempDir's destructor has
    // run.
    std::string folder;
    {
        const TempDir dir;
        folder = dir.path();
        ASSERT_TRUE(fs::is_directory(folder));
        // The explicit length keeps the NUL and the byte after it. Text mode or C string handling
        // would change or cut these bytes.
        const std::string bytes("line\r\n\0\xff", 8);
        const std::string written = dir.Write("nested/deeper/file.bin", bytes);
        EXPECT_EQ(written, folder + "/nested/deeper/file.bin");
        EXPECT_EQ(written, dir.Path("nested/deeper/file.bin"));
        EXPECT_EQ(fs::file_size(written), bytes.size());
        EXPECT_EQ(dir.Read("nested/deeper/file.bin"), bytes);
        // Five bytes over eight: if the old file were not truncated, its last three bytes would
        // remain.
        dir.Write("nested/deeper/file.bin", "short");
        EXPECT_EQ(dir.Read("nested/deeper/file.bin"), "short");
        EXPECT_THROW(dir.Read("missing.txt"), std::runtime_error);

        // Both folders exist at once with the same prefix, so only the random part can tell them
        // apart.
        const TempDir other;
        EXPECT_NE(other.path(), folder);
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST(CaptureStderrTest, CapturesEveryWayOfWritingAndNestedCapturesHandBack) {
    std::string innerText;
    CaptureStderr outer;
    {
        const CaptureStderr inner;
        std::fprintf(stderr, "stdio\n");
        std::cerr << "stream\n";
        // write() goes straight to the descriptor, past the stdio and iostream buffers, yet its
        // text must come after theirs.
        ASSERT_EQ(write(STDERR_FILENO, "raw", 3), 3);
        EXPECT_EQ(inner.Lines(), (std::vector<std::string>{"stdio", "stream", "raw"}));
        std::fputs(" tail\n", stderr);  // left in the stdio buffer until the capture flushes
        // Taking Lines() first must not use up the text. "raw" had no newline, so " tail"
        // continues its line.
        innerText = inner.Text();
    }
    std::fputs("after inner\n", stderr);
    EXPECT_EQ(innerText, "stdio\nstream\nraw tail\n");
    EXPECT_EQ(outer.Text(), "after inner\n");
    EXPECT_EQ(outer.Lines(), std::vector<std::string>{"after inner"});
}

TEST(GzipTest, RoundTripsAndRejectsDamagedStreams) {
    // The length 12 counts the NUL inside the literal; the long run of one letter gives deflate
    // something to shrink.
    const std::string text = std::string("binary\0data ", 12) + std::string(10000, 'x');
    const std::string compressed = Gzip(text);
    ASSERT_GE(compressed.size(), 2u);
    // 0x1f 0x8b opens each gzip stream. The casts matter where char is signed, as 0x8b would then
    // compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(compressed[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(compressed[1]), 0x8b);
    EXPECT_EQ(Gunzip(compressed), text);
    EXPECT_EQ(Gunzip(Gzip("")), "");
    // Three ways to fail: the stream ends early, bytes follow its trailer, or the header is wrong.
    EXPECT_THROW(Gunzip(compressed.substr(0, compressed.size() / 2)), std::runtime_error);
    EXPECT_THROW(Gunzip(compressed + "trailing"), std::runtime_error);
    EXPECT_THROW(Gunzip("plain text"), std::runtime_error);
}

TEST(GzipTest, ZerosInflateToTheirCountFromASmallStream) {
    // The counts cover no input, one byte, exactly one 65536-byte piece, and 45 full pieces with
    // 50881 bytes over.
    for (const size_t count : {size_t{0}, size_t{1}, size_t{65536}, size_t{3'000'001}}) {
        const std::string compressed = GzipZeros(count);
        const std::string inflated = Gunzip(compressed);
        EXPECT_EQ(inflated.size(), count);
        EXPECT_EQ(inflated.find_first_not_of('\0'), std::string::npos) << count;
        // Allows 64 bytes of framing plus a five-hundredth of the input: 6064 for the largest
        // count.
        EXPECT_LT(compressed.size(), 64 + count / 500) << count;
    }
}

}  // namespace
}  // namespace vendlore::test
