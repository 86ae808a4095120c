// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/log/ErrorLog.h"
#include "support/CaptureStderr.h"

namespace vendlore {
namespace {

// The line logger puts "YYYY/MM/DD HH:MM:SS " in front of each line.
std::vector<std::string> WithoutTimestamps(const std::vector<std::string>& lines) {
    // Static, so the pattern is compiled once. A match is twenty characters long: ten of date, a
    // space, eight of time and the closing space.
    static const std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
    std::vector<std::string> bare;
    for (const std::string& line : lines) {
        std::smatch match;
        // A line without the stamp is marked instead of passed through, so the later comparison
        // fails and shows which line lacked it.
        bare.push_back(std::regex_search(line, match, stamp) ? match.suffix().str()
                                                             : "(no timestamp) " + line);
    }
    return bare;
}

TEST(ErrorLog, WritesReasonCauseAndCallerPlace) {
    struct Row {
        const char* name;
        Status err;
        bool hasCause;
    };
    const Row rows[] = {
        {"with a cause", Error{"permission denied: /x"}, true},
        {"without a cause", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> lines;
        int callLine = 0;
        {
            const test::CaptureStderr capture;
            // Nothing may come between this line and the call, not even a comment: the place the
            // log reports is compared with this number.
            callLine = __LINE__ + 1;  // the next line makes the call
            LogToolkitError("cannot save the ledger", row.err);
            lines = capture.Lines();
        }
        std::vector<std::string> expected = {"Toolkit error: cannot save the ledger"};
        if (row.hasCause) {
            expected.push_back("  Cause: permission denied: /x");
        }
        // The place comes last, and without a cause it follows the reason directly, so that row
        // expects two lines instead of three.
        expected.push_back("  At: " + std::string(__FILE__) + ":" + std::to_string(callLine));
        EXPECT_EQ(WithoutTimestamps(lines), expected);
    }
}

}  // namespace
}  // namespace vendlore
