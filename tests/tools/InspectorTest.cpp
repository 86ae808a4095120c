#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <filesystem>

#include "support/Fifo.h"
#include "support/TempDir.h"

extern char** environ;

namespace vendlore {
namespace {

struct ProcessRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the real inspector with its standard streams sent to files in `dir`, and `extraEnv`
// ("NAME=value") added to this process's environment.
ProcessRun RunInspector(test::TempDir& dir, std::vector<std::string> args,
                        std::vector<std::string> extraEnv = {}) {
    args.insert(args.begin(), VENDLORE_INSPECT_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const std::string outPath = dir.Path("stdout");
    const std::string errPath = dir.Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envp.push_back(*entry);
    }
    for (std::string& entry : extraEnv) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    ProcessRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = dir.Read("stdout");
    run.err = dir.Read("stderr");
    return run;
}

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
    EXPECT_EQ(run.out,
              "item,quantity,price,order_type,buyer,seller,location,date\n"
              "\"Rope, long\",3,1200,Sell,Ben,Ann,Dock <7>,2024-05-06\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("m.csv")));
}

TEST(Inspector, MailWithoutReceiptsGivesTheNullDocument) {
    test::TempDir dir;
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
    EXPECT_TRUE(folder.err.starts_with("failed to open file file://" + dir.path() + ": read "))
        << folder.err;

    // Nothing else but a regular file is read: a FIFO would hold the inspector for ever, a
    // device would fill its memory.
    const test::UnblockedFifo fifo(dir.Path("fifo.txt"));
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
    const ProcessRun run = RunInspector(dir, {"--help"}, {"LD_TRACE_LOADED_OBJECTS=1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("libre2"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("libcurl"), std::string::npos) << run.out;
}

TEST(Inspector, UsageErrorsAndHelp) {
    test::TempDir dir;
    const ProcessRun help = RunInspector(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vendlore-inspect [--csv] MAILFILE\n")) << help.out;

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
