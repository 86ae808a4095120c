// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/CommandLine.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

// Runs `HandleCommandLine` over a table of argument lists and checks its decision and both output
// streams. The strings in parentheses are markers for rows where the client starts; they are never
// expected as output. In the other rows the outcome is the first line written, on standard output
// for exit code 0 and on the error stream otherwise.
constexpr std::string_view kStarts = "(starts)";
constexpr std::string_view kStartsInBackground = "(starts in the background)";
constexpr char kUsage[] = "Usage: vendlore [--background | --help | --version]";
// Built from the same build constants as the program, so a new version or build number needs no
// change here.
const std::string kVersion = std::string("vendlore ") + build::kVersion + " (build " +
                             std::to_string(build::kBuildNumber) + ")";

// What HandleCommandLine decides for each command line: start the client, or end with a status
// and a text on one of the two streams.
TEST(CommandLine, DecidesBetweenStartingHelpVersionAndAUsageError) {
    // Rows with several options fix the precedence: an unknown option beats help, help beats
    // version, and version beats background. Toolkit options pass through, and a separate value
    // such as `offscreen` has to be consumed with its option, or it would be rejected as a file
    // argument.
    const struct {
        const char* name;
        // Arguments without the program name; the first element is already an option.
        std::vector<std::string_view> args;
        std::string outcome;  // kStarts, or the first line written
        // Not compared in rows that start the client, where `HandleCommandLine` returns no exit
        // code at all.
        int exitCode;
    } rows[] = {
        {"no arguments", {}, std::string(kStarts), 0},
        {"toolkit option with its value", {"-platform", "offscreen"}, std::string(kStarts), 0},
        {"toolkit option, double dash", {"--style", "fusion"}, std::string(kStarts), 0},
        {"toolkit option, joined value", {"-style=fusion"}, std::string(kStarts), 0},
        {"toolkit switches", {"-reverse", "--widgetcount"}, std::string(kStarts), 0},
        {"background", {"--background"}, std::string(kStartsInBackground), 0},
        {"background among toolkit options",
         {"-style", "fusion", "--background", "-reverse"},
         std::string(kStartsInBackground),
         0},
        {"background twice", {"--background", "--background"}, std::string(kStartsInBackground), 0},
        {"version", {"--version"}, kVersion, 0},
        {"version wins over background", {"--background", "--version"}, kVersion, 0},
        {"help", {"--help"}, kUsage, 0},
        {"short help", {"-h"}, kUsage, 0},
        {"help wins over version", {"--version", "--help"}, kUsage, 0},
        {"toolkit option before version", {"-platform", "xcb", "--version"}, kVersion, 0},
        {"unknown option", {"--verbose"}, "vendlore: unknown option '--verbose'", 2},
        {"unknown option after help", {"--help", "-x"}, "vendlore: unknown option '-x'", 2},
        {"unknown option after background",
         {"--background", "--tray"},
         "vendlore: unknown option '--tray'",
         2},
        {"single-dash background", {"-background"}, "vendlore: unknown option '-background'", 2},
        {"background with a value",
         {"--background=yes"},
         "vendlore: unknown option '--background=yes'",
         2},
        {"bare double dash", {"--"}, "vendlore: unknown option '--'", 2},
        {"value joined to a toolkit switch",
         {"-reverse=yes"},
         "vendlore: unknown option '-reverse=yes'",
         2},
        {"value joined where the toolkit takes none",
         {"-platform=xcb"},
         "vendlore: unknown option '-platform=xcb'",
         2},
        {"toolkit option without its value",
         {"-platform"},
         "vendlore: option '-platform' needs a value",
         2},
        {"a file",
         {"a.txt"},
         "vendlore: unexpected argument 'a.txt': the client takes no files",
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh streams for each row, so text from one row cannot satisfy or spoil the next.
        std::ostringstream out;
        std::ostringstream err;

        const CommandLine line = HandleCommandLine(row.args, out, err);

        // A start must write nothing. The loop moves on here because the checks below expect an
        // exit code and a line of text.
        if (row.outcome == kStarts || row.outcome == kStartsInBackground) {
            EXPECT_EQ(line.exitCode, std::nullopt);
            EXPECT_EQ(line.background, row.outcome == kStartsInBackground);
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(err.str(), "");
            continue;
        }
        EXPECT_EQ(line.exitCode, row.exitCode);
        const std::string& written = row.exitCode == 0 ? out.str() : err.str();
        // Cuts at the first newline, so the help text may go on after its usage line. Without a
        // newline, `find` gives `npos` and the whole text is compared.
        EXPECT_EQ(written.substr(0, written.find('\n')), row.outcome);
        EXPECT_EQ((row.exitCode == 0 ? err : out).str(), "") << "the other stream stays empty";
        // Usage errors also end with the hint. The leading newline in the pattern makes it a line
        // of its own after the message.
        if (row.exitCode != 0) {
            EXPECT_TRUE(written.ends_with("\nTry 'vendlore --help'.\n")) << written;
        }
    }
}

}  // namespace
}  // namespace vendlore
