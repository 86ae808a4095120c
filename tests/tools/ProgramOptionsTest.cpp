// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

// Runs the client and the inspector from one table and checks the exit code, both output streams
// and the state of the home folder after each run. Each row gets a fresh temporary folder with an
// empty home inside it, so one run cannot hide what another leaves. The expected version line is
// built from the build constants, so a new version number needs no change here.
const std::string kVersionLine =
    std::string(build::kVersion) + " (build " + std::to_string(build::kBuildNumber) + ")\n";

// The installed programs as a user's shell starts them, with no display at all: help and
// version must not need one, and must leave nothing behind in the home folder.
TEST(ProgramOptions, HelpVersionAndUsageErrorsWorkWithoutADisplay) {
    // An option that Qt itself understands, such as -style with its value, must not be refused as
    // unknown. Usage errors give code 2, leave standard output empty and name the word at fault.
    const struct {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // the whole text, or its first line when it ends in "..."
        std::string err;
    } rows[] = {
        {VENDLORE_CLIENT_PATH, {"--version"}, 0, "vendlore " + kVersionLine, ""},
        {VENDLORE_CLIENT_PATH,
         {"--help"},
         0,
         "Usage: vendlore [--background | --help | --version]\n...",
         ""},
        {VENDLORE_CLIENT_PATH,
         {"-h"},
         0,
         "Usage: vendlore [--background | --help | --version]\n...",
         ""},
        {VENDLORE_CLIENT_PATH,
         {"-style", "fusion", "--version"},
         0,
         "vendlore " + kVersionLine,
         ""},
        {VENDLORE_CLIENT_PATH, {"--background", "--version"}, 0, "vendlore " + kVersionLine, ""},
        {VENDLORE_CLIENT_PATH,
         {"--verbose"},
         2,
         "",
         "vendlore: unknown option '--verbose'\nTry 'vendlore --help'.\n"},
        {VENDLORE_CLIENT_PATH,
         {"mail.txt"},
         2,
         "",
         "vendlore: unexpected argument 'mail.txt': the client takes no files\n"
         "Try 'vendlore --help'.\n"},
        {VENDLORE_INSPECT_PATH, {"--version"}, 0, "vendlore-inspect " + kVersionLine, ""},
        {VENDLORE_INSPECT_PATH, {"--help"}, 0, "Usage: vendlore-inspect [--csv] MAILFILE\n...", ""},
    };
    for (const auto& row : rows) {
        const std::string name = std::filesystem::path(row.program).filename().string() + " " +
                                 (row.args.empty() ? "" : row.args[0]);
        SCOPED_TRACE(name);
        test::TempDir dir;
        const std::string home = dir.Path("home");
        std::filesystem::create_directories(home);
        // The XDG folders are dropped along with HOME: if they were kept, the program could write
        // outside the temporary home and the last check would not see it.
        std::vector<std::string> env =
            test::EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HOME",
                                      "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"});
        env.push_back("HOME=" + home);

        const test::ProgramRun run = test::RunProgram(row.program, dir, row.args, env);

        EXPECT_EQ(run.exitCode, row.exitCode);
        // The three dots are cut off before comparing. The output must also go on past that head,
        // so a help text made of the usage line alone fails.
        if (row.out.ends_with("...")) {
            const std::string head = row.out.substr(0, row.out.size() - 3);
            EXPECT_TRUE(run.out.starts_with(head)) << run.out;
            EXPECT_GT(run.out.size(), head.size()) << run.out;
        } else {
            EXPECT_EQ(run.out, row.out);
        }
        EXPECT_EQ(run.err, row.err);
        // Hidden entries count too, so a stray .config folder is enough to fail the row.
        EXPECT_TRUE(std::filesystem::is_empty(home)) << "the program left files in HOME";
    }
}

}  // namespace
}  // namespace vendlore
