// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/appearance/Settings.h"
#include "support/CaptureStderr.h"
#include "support/ScopedUmask.h"
#include "support/SettingsSchemaPrint.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

namespace fs = std::filesystem;

// Checks how appearance settings are loaded and saved, using real files, folders, links and FIFOs
// in a temporary folder. Tests put entries in place through `dir`, load through the fixture, which
// gathers reported failures in `logged`, and then compare the saved bytes, modes and folder
// listings. Tests of refused saves start from a default Settings and call saveToFile with a path
// instead. Umask, file size limit, signal handling and stderr belong to the whole process, so a
// test that changes one has to put it back for those after it.
constexpr const char* kDefaultsText =
    R"({"theme":"","scale":0,"primary_color":"","cloud_name":"","cloud_config":"",)"
    R"("no_animations":false})";

// The value for a failed stat lies above 07777, so a missing file cannot pass for one with an
// expected mode.
unsigned Mode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
}

// Directory order is unspecified: callers that expect more than one name sort the result first.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

using test::ScopedUmask;

struct Logged {
    std::string reason;
    std::string cause;
};

class AppearanceSettingsFile : public ::testing::Test {
protected:
    // Loads with a log callback that records instead of printing. It captures the fixture, so it
    // must not be called after the test has ended.
    Settings Load(const std::string& path) {
        return NewSettings(
            path, [this](std::string_view reason, const Status& cause, std::source_location) {
                // A Status converts to true when it holds an error, which is also why the tests
                // write ASSERT_FALSE(settings.save()) for a save that succeeds.
                logged.push_back({std::string(reason), cause ? cause->text : "(none)"});
            });
    }

    // GoogleTest builds a new fixture for each test, so every test starts with its own folder and
    // an empty log.
    test::TempDir dir{"vendlore-appearance"};
    std::vector<Logged> logged;
};

// Each row builds one situation on disk, loads from it and checks both the resulting fields and
// the log. A load reports failure through the log and still returns settings that can be used.
TEST_F(AppearanceSettingsFile, LoadTakesWhatTheFileHoldsAndLogsEveryFailure) {
    enum class Setup { File, FolderAtPath, Fifo, LinkToDevZero, FileAsParent, DanglingParent };
    struct Row {
        const char* name;
        Setup setup;
        const char* content;
        SettingsSchema expected;
        const char* cause;  // nullptr: no log line; otherwise a part of the logged cause
    };
    // How much survives depends on the fault. With a string for the scale, the theme before it and
    // the colour after it are both kept and the scale stays 0; text that is cut short gives plain
    // defaults, although its theme was complete.
    const Row rows[] = {
        {"all fields",
         Setup::File,
         R"({"theme":"light","scale":1.8,"primary_color":"brown","cloud_name":"n",)"
         R"("cloud_config":"c","no_animations":true})",
         {"light", 1.8f, "brown", "n", "c", true},
         nullptr},
        {"theme keyed with a capital T", Setup::File, R"({"Theme":"dark"})", {"dark"}, nullptr},
        {"empty file", Setup::File, "", {}, "EOF"},
        {"white space only", Setup::File, " \n\n", {}, "EOF"},
        {"cut short", Setup::File, R"({"theme":"dark","primary_color":"re)", {}, "parse error"},
        {"scale as a string",
         Setup::File,
         R"({"theme":"dark","scale":"1.3","primary_color":"red"})",
         {"dark", 0, "red"},
         "\"scale\""},
        {"a folder where the file should be",
         Setup::FolderAtPath,
         nullptr,
         {},
         "not a regular file"},
        // Neither may hang nor grow memory.
        {"a FIFO", Setup::Fifo, nullptr, {}, "not a regular file"},
        {"a link to /dev/zero", Setup::LinkToDevZero, nullptr, {}, "not a regular file"},
        {"a file where the folder should be", Setup::FileAsParent, nullptr, {}, "Not a directory"},
        {"folder cannot be created", Setup::DanglingParent, nullptr, {}, "mkdir"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder per row, named after it, keeps the entries of one setup out of the next.
        const std::string base = dir.Path(row.name);
        fs::create_directories(base);
        std::string path = base + "/settings.json";
        switch (row.setup) {
            case Setup::File:
                dir.Write(std::string(row.name) + "/settings.json", row.content);
                break;
            case Setup::FolderAtPath: fs::create_directory(path); break;
            case Setup::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
            case Setup::LinkToDevZero: fs::create_symlink("/dev/zero", path); break;
            case Setup::FileAsParent:
                dir.Write(std::string(row.name) + "/blocker", "x");
                // Going through a regular file as if it were a folder makes the path lookup itself
                // fail.
                path = base + "/blocker/settings.json";
                break;
            case Setup::DanglingParent:
                // The link exists but its target does not, so the parent is neither a usable
                // folder nor a free name to create one under.
                fs::create_directory_symlink(base + "/nowhere/deeper", base + "/link");
                path = base + "/link/settings.json";
                break;
        }
        // The log is shared by all rows; clearing it makes the count below that of this load
        // alone.
        logged.clear();
        const Settings settings = Load(path);
        EXPECT_EQ(settings.sharedSettings, row.expected);
        // The path is kept after a failed load too, so a later save still knows where to write.
        EXPECT_EQ(settings.storagePath, path);
        if (row.cause == nullptr) {
            // The streamed part is evaluated only when the check fails, and then there is a first
            // entry to read.
            EXPECT_TRUE(logged.empty()) << logged.front().cause;
            continue;
        }
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].reason, "Settings load error:");
        // An empty file must give exactly this text; the other causes carry further detail, so a
        // part is enough.
        if (std::string_view(row.cause) == "EOF") {
            EXPECT_EQ(logged[0].cause, "EOF");
        } else {
            EXPECT_NE(logged[0].cause.find(row.cause), std::string::npos) << logged[0].cause;
        }
    }
}

TEST_F(AppearanceSettingsFile, MissingFileMakesItsFoldersPrivateAndNothingElse) {
    // Makes the modes below independent of the caller's umask: 0666 without 022 is the 0644
    // expected of the new file, while 0700 has no bits that 022 would clear.
    const ScopedUmask umask(022);
    const std::string path = dir.Path("a/b/settings.json");
    Settings settings = Load(path);
    EXPECT_EQ(settings.sharedSettings, SettingsSchema{});
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(Mode(dir.Path("a")), 0700u);
    EXPECT_EQ(Mode(dir.Path("a/b")), 0700u);
    EXPECT_TRUE(Names(dir.Path("a/b")).empty());

    // "Apply" without changes then writes the six defaults, readable by all.
    ASSERT_FALSE(settings.save());
    EXPECT_EQ(dir.Read("a/b/settings.json"), kDefaultsText);
    EXPECT_EQ(Mode(path), 0644u);
}

// The starting file has its keys in another order and one the schema does not know. Saving writes
// the schema's order and drops `extra`, while the fields the test leaves alone come back
// unchanged.
TEST_F(AppearanceSettingsFile, SaveRoundTripsThePresetsAndKeepsUntouchedFields) {
    const std::string path = dir.Write(
        "settings.json",
        R"({"extra":[1,2],"cloud_name":"acme","cloud_config":"{\"k\":1}","no_animations":true,)"
        R"("theme":"dark","primary_color":"yellow"})");
    const struct {
        float scale;
        const char* written;
    } presets[] = {{0.5f, "0.5"}, {0.8f, "0.8"}, {1.0f, "1"},
                   {1.3f, "1.3"}, {1.8f, "1.8"}, {0.0f, "0"}};
    // Each pass loads what the previous one saved, so a loss in any field would show in the next.
    for (const auto& preset : presets) {
        SCOPED_TRACE(preset.written);
        Settings settings = Load(path);
        settings.sharedSettings.Scale = preset.scale;
        ASSERT_FALSE(settings.save());
        EXPECT_EQ(dir.Read("settings.json"),
                  std::string(R"({"theme":"dark","scale":)") + preset.written +
                      R"(,"primary_color":"yellow","cloud_name":"acme",)"
                      R"("cloud_config":"{\"k\":1}","no_animations":true})");
        const Settings reopened = Load(path);
        // Compares bits, since 0 and -0 are equal as floats. The short text must also lead back to
        // the same float: 0.8f is really about 0.800000012, yet "0.8" has to restore it.
        EXPECT_EQ(std::memcmp(&reopened.sharedSettings.Scale, &preset.scale, sizeof(float)), 0);
        EXPECT_EQ(reopened.sharedSettings, settings.sharedSettings);
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(AppearanceSettingsFile, SaveNeverLeavesAPartialFile) {
    const std::string old = R"({"theme":"light","scale":1.3})";
    const std::string path = dir.Write("settings.json", old);
    Settings settings = Load(path);
    settings.sharedSettings.ThemeName = "dark";
    settings.sharedSettings.CloudConfig = std::string(4096, 'x');

    // A file size limit fails the write part way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of this signal ends the process; ignored, the write returns an error that
    // save can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    // Room for the beginning of the text but not for the 4096 characters of CloudConfig. Only the
    // soft limit is lowered, so it can be raised again without privileges.
    tight.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The result is only stored here. A failing ASSERT returns from the test, so the checks wait
    // until the limit and the signal are restored.
    const Status failed = settings.save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);

    ASSERT_TRUE(failed);
    // The message has to name the settings file itself; the name of a temporary beside it would
    // not match.
    EXPECT_NE(failed->text.find("write " + path), std::string::npos) << failed->text;
    EXPECT_EQ(dir.Read("settings.json"), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"settings.json"});

    // A value that cannot be encoded writes nothing either.
    settings.sharedSettings.Scale = std::numeric_limits<float>::infinity();
    // The size limit is lifted by now, so this failure comes from the value alone.
    EXPECT_TRUE(settings.save());
    EXPECT_EQ(dir.Read("settings.json"), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST_F(AppearanceSettingsFile, SaveKeepsTheModeAndTheLinkOfAnExistingFile) {
    const ScopedUmask umask(022);
    const std::string real = dir.Write("dotfiles/appearance.json", "{}");
    // Differs from the 0644 a new file gets under this umask, so a save that lost the old mode
    // would show.
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_directories(dir.Path("config"));
    const std::string link = dir.Path("config/settings.json");
    // A relative target is resolved from the folder of the link, here config, and not from the
    // working directory.
    fs::create_symlink("../dotfiles/appearance.json", link);

    Settings settings = Load(link);
    settings.sharedSettings.PrimaryColor = "red";
    ASSERT_FALSE(settings.save());

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dir.Read("dotfiles/appearance.json"),
              R"({"theme":"","scale":0,"primary_color":"red","cloud_name":"","cloud_config":"",)"
              R"("no_animations":false})");
    EXPECT_EQ(Mode(real), 0600u);
    // The folder of the real file is the one to look at for leftovers, as the link only points
    // there.
    EXPECT_EQ(Names(dir.Path("dotfiles")), std::vector<std::string>{"appearance.json"});
}

// For a link, the error names what it leads to: the second row saves to link/settings.json and is
// told about the FIFO.
TEST_F(AppearanceSettingsFile, SaveRefusesToReplaceAFileThatIsNotRegular) {
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.Path("link/settings.json");
    fs::create_directories(dir.Path("link"));
    fs::create_symlink(fifo, link);
    fs::create_directories(dir.Path("folder/settings.json"));
    const struct {
        const char* name;
        std::string path;
        std::string refused;  // the file named in the error
    } rows[] = {
        {"a FIFO", fifo, fifo},
        {"a link to a FIFO", link, fifo},
        {"a folder", dir.Path("folder/settings.json"), dir.Path("folder/settings.json")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Nothing is loaded first, so the error can only come from saving.
        Settings settings;
        const Status failed = settings.saveToFile(row.path);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->text, row.refused + ": not a regular file");
    }
    // After the refusals, the FIFO and the link must still be what they were.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Names(dir.Path("link")), std::vector<std::string>{"settings.json"});
    std::vector<std::string> names = Names(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fifo", "folder", "link"}));  // no temporary left
}

// Sets a file's modification time `age` into the past.
void Age(const std::string& path, std::chrono::seconds age) {
    const timespec when{std::time(nullptr) - age.count(), 0};
    const timespec times[2] = {when, when};
    // NOFOLLOW dates the link itself and not its target, so the link row is really old. A failing
    // ASSERT in a helper leaves only the helper, and the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A leftover goes only if its name, its kind and its age all fit. The rows vary one of these at a
// time: 66 seconds is old enough and 10 is not, while a folder and a link of 120 seconds stay in
// spite of a matching name.
TEST_F(AppearanceSettingsFile, SaveRemovesTemporaryFilesACrashLeftBehind) {
    using std::chrono::seconds;
    dir.Write("toolkit/settings.json", "{}");
    const std::string other = dir.Write("elsewhere", "x");
    const struct {
        const char* name;
        seconds age;
        bool kept;
        bool folder = false;
        bool link = false;
    } rows[] = {
        {".settings.json.tmp-1234", seconds(120), false},
        {".settings.json.tmp-", seconds(3600 * 24 * 400), false},
        {".settings.json.tmp-5678", seconds(61 + 5), false},
        // A save that may still be going on elsewhere.
        {".settings.json.tmp-9012", seconds(10), true},
        // Not the names a save leaves.
        {"settings.json.tmp-3456", seconds(120), true},
        {".other.json.tmp-7890", seconds(120), true},
        {".settings.json.tmp-dir", seconds(120), true, true},
        {".settings.json.tmp-link", seconds(120), true, false, true},
    };
    for (const auto& row : rows) {
        const std::string path = dir.Path(std::string("toolkit/") + row.name);
        if (row.folder) {
            fs::create_directory(path);
        } else if (row.link) {
            fs::create_symlink(other, path);
        } else {
            dir.Write(std::string("toolkit/") + row.name, "{\"theme\":\"da");
        }
        // Has to come after the entry is made, since creating or writing it sets the time to now.
        Age(path, row.age);
    }

    Settings settings = Load(dir.Path("toolkit/settings.json"));
    ASSERT_FALSE(settings.save());

    for (const auto& row : rows) {
        // Asks about the entry itself; a plain exists would follow the link and answer for its
        // target.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.Path(std::string("toolkit/") + row.name))),
                  row.kept)
            << row.name;
    }
    // The file the link points to must not be touched through it either.
    EXPECT_EQ(dir.Read("elsewhere"), "x");
    std::vector<std::string> names = Names(dir.Path("toolkit"));
    std::sort(names.begin(), names.end());
    // Plain byte order: the dot sorts before letters, and digits before letters, so 9012 precedes
    // dir.
    EXPECT_EQ(names, (std::vector<std::string>{".other.json.tmp-7890", ".settings.json.tmp-9012",
                                               ".settings.json.tmp-dir", ".settings.json.tmp-link",
                                               "settings.json", "settings.json.tmp-3456"}));
}

TEST_F(AppearanceSettingsFile, SaveReportsAFolderThatCannotBeMade) {
    dir.Write("blocker", "x");
    Settings settings;
    const Status failed = settings.saveToFile(dir.Path("blocker/sub/settings.json"));
    ASSERT_TRUE(failed);
    // The error names the part of the path that is in the way, not the deeper folder that was
    // asked for.
    EXPECT_EQ(failed->text, "mkdir " + dir.Path("blocker") + ": Not a directory");
    EXPECT_EQ(dir.Read("blocker"), "x");
}

TEST_F(AppearanceSettingsFile, WithoutALogFunctionAFailureIsStillALogLine) {
    dir.Write("settings.json", "");
    // Must exist before the load, or the line would go to the real stderr.
    test::CaptureStderr capture;
    const Settings settings = NewSettings(dir.Path("settings.json"));
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The first 20 characters are left out of the comparison and the rest must match to its end.
    // substr throws if the line is shorter than that.
    EXPECT_EQ(lines[0].substr(20), "Settings load error: EOF");
}

}  // namespace
}  // namespace vendlore
