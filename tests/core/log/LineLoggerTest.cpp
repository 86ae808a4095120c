// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/log/LineLogger.h"
#include "core/log/LogFile.h"
#include "support/CaptureStderr.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

// Logs through LogLine and reads the result back, from captured standard error and, in the last
// test, from log files too. Each capture is set up before the first line is logged, so that it
// holds that test's output. The lines are then checked for their timestamp, for the joining of the
// operands and for staying whole when several threads log at once.
const std::regex kTimestamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");

TEST(LineLogger, WritesTimestampThenOperandsJoinedBySingleSpaces) {
    test::CaptureStderr capture;
    LogLine("Error reading response. ", "connection refused");
    LogLine("count", 42, "done");
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_search(line, kTimestamp)) << line;
    }
    // The timestamp and its space take 20 characters. Two spaces follow the full stop because the
    // operand's own trailing space is kept and the joining one is added.
    EXPECT_EQ(lines[0].substr(20), "Error reading response.  connection refused");
    EXPECT_EQ(lines[1].substr(20), "count 42 done");
}

TEST(LineLogger, UsesTheLocalDateAndTime) {
    test::CaptureStderr capture;
    const std::time_t before = std::time(nullptr);
    LogLine("x");
    const std::time_t after = std::time(nullptr);
    const std::string line = capture.Lines().at(0);
    std::vector<std::string> allowed;
    // The clock may pass to a new second during the call, so each second from before to after is
    // accepted.
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S x", &local);
        allowed.emplace_back(text);
    }
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), line), allowed.end()) << line;
}

TEST(LineLogger, ConcurrentCallersNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 500;
    // Long lines make a torn write likely if the logger did not keep them whole.
    const std::string payload(3000, 'p');
    test::CaptureStderr capture;
    // The log file, moved aside several times on the way, must keep lines as whole.
    test::TempDir dir;
    Result<std::unique_ptr<LogFile>> file = LogFile::Open(dir.Path("vendlore.log"));
    ASSERT_TRUE(file.ok());
    SetLogFile(std::move(file.value()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop goes on changing t. The payload can be a
        // reference, as it outlives the joins below.
        threads.emplace_back([t, &payload] {
            for (int k = 0; k < kLinesPerThread; ++k) {
                LogLine("thread", t, "line", k, payload);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Comes after the joins, so every line has been logged while the file was still set, and
    // before the files are read.
    SetLogFile(nullptr);
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesPerThread));
    const std::regex head(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} thread \d line \d+ $)");
    const auto expectWhole = [&](const std::string& line) {
        // The first " p" is where the payload starts, as no earlier word begins with p. If it is
        // missing, npos + 1 wraps to 0 and the empty head fails the match.
        const size_t payloadStart = line.find(" p") + 1;
        ASSERT_TRUE(std::regex_match(line.substr(0, payloadStart), head)) << line.substr(0, 80);
        ASSERT_EQ(line.substr(payloadStart), payload);
    };
    for (const std::string& line : lines) {
        expectWhole(line);
    }
    // Both the file moved aside and the current one must hold lines. Their number is not compared
    // with the 4,000 logged.
    for (const char* name : {"vendlore.log.1", "vendlore.log"}) {
        SCOPED_TRACE(name);
        std::istringstream text(dir.Read(name));
        size_t count = 0;
        for (std::string line; std::getline(text, line); ++count) {
            expectWhole(line);
        }
        EXPECT_GT(count, 0u);
    }
}

}  // namespace
}  // namespace vendlore
