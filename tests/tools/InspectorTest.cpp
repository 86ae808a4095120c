// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <filesystem>

#include "support/Fifo.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

using ProcessRun = test::ProgramRun;

// Runs the real inspector with `extraEnv` ("NAME=value") added to this process's environment.
ProcessRun RunInspector(test::TempDir& dir, std::vector<std::string> args,
                        std::vector<std::string> extraEnv = {}) {
    std::vector<std::string> env = test::EnvironmentWithout({});
    // Appended without looking for the same name, so a variable that is already set would be
    // listed twice.
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return test::RunProgram(VENDLORE_INSPECT_PATH, dir, std::move(args), std::move(env));
}

// One mail covers the awkward spots of the format: a comma inside the item name, a thousands
// separator in the price and angle brackets in the location. The greeting belongs to no receipt
// and must not reach the raw text.
constexpr std::string_view kMail =
    "Hi,\n"
    "Your vendor sold Details:\n"
    " Rope, long x3\n"
    " Price: 1,200 gold\n"
    " Vendor Location: Dock <7>\n"
    " Sold by: Ann\n"
    " Bought by: Ben\n"
    " Date: 2024-05-06\n";

TEST(Inspector, PrintsTheUploadDocumentExactly) {
    test::TempDir dir;
    const std::string mail = dir.Write("m.txt", kMail);
    const ProcessRun run = RunInspector(dir, {mail});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // Compared byte for byte, so key order, the two-space indent and the missing final newline all
    // count. The price loses its separator (1,200 becomes 1200), the brackets turn into Unicode
    // escapes, and the raw text runs from the vendor line to the date without the newline after
    // it.
    EXPECT_EQ(
        run.out,
        "{\n"
        "  \"Receipts\": [\n"
        "    {\n"
        "      \"item\": \"Rope, long\",\n"
        "      \"quantity\": 3,\n"
        "      \"price\": 1200,\n"
        "      \"order_type\": \"Sell\",\n"
        "      \"buyer\": \"Ben\",\n"
        "      \"seller\": \"Ann\",\n"
        "      \"location\": \"Dock \\u003c7\\u003e\",\n"
        "      \"date\": \"2024-05-06\",\n"
        "      \"index\": \"1\",\n"
        "      \"raw\": \"Your vendor sold Details:\\n Rope, long x3\\n Price: 1,200 gold\\n "
        "Vendor "
        "Location: Dock \\u003c7\\u003e\\n Sold by: Ann\\n Bought by: Ben\\n Date: 2024-05-06\"\n"
        "    }\n"
        "  ]\n"
        "}");
}

TEST(Inspector, PrintsTheCsvSideFileAndWritesNoFile) {
    test::TempDir dir;
    const std::string mail = dir.Write("m.txt", kMail);
    const ProcessRun run = RunInspector(dir, {"--csv", mail});
    EXPECT_EQ(run.exitCode, 0);
    // Unlike in the JSON, the brackets stay as they are here. Just the field that holds a comma is
    // quoted, and there is no index or raw column.
    EXPECT_EQ(run.out,
              "item,quantity,price,order_type,buyer,seller,location,date\n"
              "\"Rope, long\",3,1200,Sell,Ben,Ann,Dock <7>,2024-05-06\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("m.csv")));
}

TEST(Inspector, MailWithoutReceiptsGivesTheNullDocument) {
    test::TempDir dir;
    // An empty mail is no error: the exit code stays 0 and the list is null rather than an empty
    // array.
    const ProcessRun run = RunInspector(dir, {dir.Write("empty.txt", "")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "{\n  \"Receipts\": null\n}");
}

TEST(Inspector, UnreadableFileFailsWithTheUploadMessage) {
    test::TempDir dir;
    const std::string missing = dir.Path("missing.txt");
    const ProcessRun run = RunInspector(dir, {missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "failed to open file file://" + missing + ": open " + missing +
                           ": No such file or directory\n");

    const ProcessRun folder = RunInspector(dir, {dir.path()});
    EXPECT_EQ(folder.exitCode, 1);
    // A folder can be opened but not read as a file, so the cause names the read step instead of
    // the open one. Comparing the beginning alone leaves the system's wording free.
    EXPECT_TRUE(folder.err.starts_with("failed to open file file://" + dir.path() + ": read "))
        << folder.err;

    // Nothing else but a regular file is read: a FIFO would hold the inspector for ever, a
    // device would fill its memory.
    const test::UnblockedFifo fifo(dir.Path("fifo.txt"));
    // The link gives the device an ordinary .txt name, so the check has to look at what the link
    // leads to, not at the link or its extension.
    std::filesystem::create_symlink("/dev/zero", dir.Path("zero.txt"));
    for (const std::string& path : {fifo.path(), dir.Path("zero.txt")}) {
        const ProcessRun run = RunInspector(dir, {path});
        EXPECT_EQ(run.exitCode, 1) << path;
        EXPECT_EQ(run.out, "") << path;
        EXPECT_EQ(run.err, "failed to open file file://" + path + ": open " + path +
                               ": not a regular file\n");
    }
}

TEST(Inspector, StartsWithoutTheHttpLibrary) {
    // The loader lists what the program needs at start and stops before main(). The HTTP
    // library and the libraries it needs come only with a first request.
    test::TempDir dir;
    // With the trace variable set, the loader prints its list to standard output and ends with 0,
    // so the --help argument is not acted on.
    const ProcessRun run = RunInspector(dir, {"--help"}, {"LD_TRACE_LOADED_OBJECTS=1"});
    EXPECT_EQ(run.exitCode, 0);
    // Finding libre2 proves that the list was printed; without this, the search for libcurl below
    // would also pass on empty output.
    EXPECT_NE(run.out.find("libre2"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("libcurl"), std::string::npos) << run.out;
}

TEST(Inspector, UsageErrorsAndHelp) {
    test::TempDir dir;
    const ProcessRun help = RunInspector(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vendlore-inspect [--csv] MAILFILE\n")) << help.out;

    // The test creates none of these files, so code 2 rather than 1 shows that the arguments are
    // judged before a file is opened.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"--json", "m.txt"}, "unknown option '--json'"},
        {{}, "missing MAILFILE"},
        {{"a.txt", "b.txt"}, "only one MAILFILE may be given"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = RunInspector(dir, c.args);
        EXPECT_EQ(run.exitCode, 2) << c.problem;
        EXPECT_EQ(run.out, "") << c.problem;
        EXPECT_EQ(run.err, "vendlore-inspect: " + c.problem + "\nTry 'vendlore-inspect --help'.\n");
    }
}

}  // namespace
}  // namespace vendlore
