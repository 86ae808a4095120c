// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/Autostart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <string>

#include "gui_support/QtPrinters.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

// Tests the autostart entry: where it lives, what it says, how it is switched on and off, and
// which program it names. An AutostartFile carries the entry's path, the program and the
// application's identifier. Most tests hand one that points into a temporary folder to
// SetAutostart, then look at the result on disk. The path and command rules get their input as
// arguments and need no such entry.
const QString kAppId = QStringLiteral("net.example.app");

// The value of `key` in the entry's text, as the desktop reads it line by line.
QString Value(const QByteArray& entry, const QString& key) {
    for (const QString& line : QString::fromUtf8(entry).split(u'\n')) {
        // The equals sign is part of the comparison, so a longer key that begins with the same
        // letters is not taken for this one.
        if (line.startsWith(key + u'=')) {
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

// Empty when the validator is not installed or finds nothing; else what it said.
std::string Validate(test::TempDir& dir, const std::string& path) {
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // On a machine without the tool this check passes, and the row rests on the direct comparisons
    // alone.
    if (validator.isEmpty()) {
        return {};
    }
    const test::ProgramRun run =
        test::RunProgram(validator.toStdString(), dir, {path}, test::EnvironmentWithout({}));
    // Output counts as a complaint even with exit code 0, so warnings fail the test as well.
    if (run.exitCode == 0 && run.out.empty() && run.err.empty()) {
        return {};
    }
    return "exit " + std::to_string(run.exitCode) + ": " + run.out + run.err;
}

// Each program path as the Exec line must spell it: quoted where the desktop entry rules
// reserve a character, with "%" doubled and the string rules' backslashes on top.
TEST(Autostart, ExecLineRunsTheProgramInTheBackgroundAndPassesTheValidator) {
    // Quoting comes first and the string rules then double its backslashes: one backslash in the
    // path becomes two, then four, and a dollar sign ends up with two in front. A percent sign is
    // doubled but needs no quotes by itself, so /tmp/100% stays bare as /tmp/100%%.
    const struct {
        const char* name;
        const char* program;
        const char* exec;
    } rows[] = {
        {"installed", "vendlore", "vendlore --background"},
        {"build folder", "/home/me/src/build/dev/src/app/vendlore",
         "/home/me/src/build/dev/src/app/vendlore --background"},
        {"space", "/home/me/my builds/vendlore", R"("/home/me/my builds/vendlore" --background)"},
        {"quote and dollar", R"(/tmp/a"b$c/vendlore)", R"("/tmp/a\\"b\\$c/vendlore" --background)"},
        {"backtick", "/tmp/a`b/vendlore", R"("/tmp/a\\`b/vendlore" --background)"},
        {"backslash", R"(/tmp/a\b/vendlore)", R"("/tmp/a\\\\b/vendlore" --background)"},
        {"percent", "/tmp/100%/vendlore", "/tmp/100%%/vendlore --background"},
        {"percent and space", "/tmp/1 %f/vendlore", R"("/tmp/1 %%f/vendlore" --background)"},
        {"non-ASCII", "/home/j\u00fcrgen/vendlore", "/home/j\u00fcrgen/vendlore --background"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir("vendlore-autostart");
        // The autostart folder does not exist yet, so switching on has to create it.
        const AutostartFile file{QString::fromStdString(dir.Path("autostart/app.desktop")),
                                 QString::fromUtf8(row.program), kAppId};

        ASSERT_EQ(SetAutostart(file, true), std::nullopt);

        QFile written(file.path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray entry = written.readAll();
        EXPECT_EQ(Value(entry, QStringLiteral("Exec")), QString::fromUtf8(row.exec));
        EXPECT_EQ(Value(entry, QStringLiteral("Type")), "Application");
        EXPECT_EQ(Value(entry, QStringLiteral("Icon")), kAppId);
        // The group header has to be the very first line, with nothing in front of it.
        EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
        // Compared with an empty string instead of a flag, so a failure prints what the validator
        // said.
        EXPECT_EQ(Validate(dir, file.path.toStdString()), "");
    }
}

TEST(Autostart, ProgramWithAControlCharacterIsRefusedAndNoFileIsLeft) {
    test::TempDir dir("vendlore-autostart");
    // A line break in the path would end the Exec line early, and the rest of the path would be
    // read as a line of its own.
    const AutostartFile file{QString::fromStdString(dir.Path("autostart/app.desktop")),
                             QStringLiteral("/tmp/a\nb/vendlore"), kAppId};

    const Status written = SetAutostart(file, true);

    ASSERT_NE(written, std::nullopt);
    EXPECT_NE(written->text.find("control character"), std::string::npos) << written->text;
    EXPECT_FALSE(AutostartEnabled(file));
}

TEST(Autostart, OnWritesTheFileOffRemovesItAndBothMayRepeat) {
    test::TempDir dir("vendlore-autostart");
    const AutostartFile file{QString::fromStdString(dir.Path("config/autostart/app.desktop")),
                             QStringLiteral("vendlore"), kAppId};
    EXPECT_FALSE(AutostartEnabled(file));

    // The second round starts from what switching off left behind: the folder is there, the entry
    // is not.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(SetAutostart(file, true), std::nullopt);
        EXPECT_TRUE(AutostartEnabled(file));
        // Asking for the state that already holds is a success, both here and for the second
        // removal below.
        ASSERT_EQ(SetAutostart(file, true), std::nullopt) << "writing it again";
        ASSERT_EQ(SetAutostart(file, false), std::nullopt);
        EXPECT_FALSE(AutostartEnabled(file));
        ASSERT_EQ(SetAutostart(file, false), std::nullopt) << "removing a file that is gone";
    }
    // Only the entry is written: no temporary file stays beside it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("config/autostart")));
}

TEST(Autostart, FailuresSayWhichFileAndChangeNothing) {
    test::TempDir dir("vendlore-autostart");
    // A file where the autostart folder belongs: nothing can be written under it.
    dir.Write("config/autostart", "not a folder");
    const AutostartFile blocked{QString::fromStdString(dir.Path("config/autostart/app.desktop")),
                                QStringLiteral("vendlore"), kAppId};
    const Status written = SetAutostart(blocked, true);
    ASSERT_NE(written, std::nullopt);
    // The message has to name the place that is in the way, so the user can find it.
    EXPECT_NE(written->text.find(dir.Path("config/autostart")), std::string::npos) << written->text;
    EXPECT_FALSE(AutostartEnabled(blocked));

    // Something that is no file stands where the entry belongs: it cannot be removed, and stays.
    dir.Write("folder-entry/app.desktop/inside", "x");
    const AutostartFile stuck{QString::fromStdString(dir.Path("folder-entry/app.desktop")),
                              QStringLiteral("vendlore"), kAppId};
    const Status removed = SetAutostart(stuck, false);
    ASSERT_NE(removed, std::nullopt);
    EXPECT_NE(removed->text.find("cannot remove " + stuck.path.toStdString()), std::string::npos)
        << removed->text;
    // Something still stands at the path, so the entry counts as on. The failed removal is not
    // reported as having worked.
    EXPECT_TRUE(AutostartEnabled(stuck));
}

// A link planted where the entry belongs must not lead the write to the file it names.
TEST(Autostart, LinkAtTheEntryIsReplacedAndItsTargetLeftAlone) {
    namespace fs = std::filesystem;
    test::TempDir dir("vendlore-autostart");
    const std::string target = dir.Write("elsewhere/.bashrc", "mine\n");
    fs::create_directories(dir.Path("autostart"));
    fs::create_symlink(target, dir.Path("autostart/app.desktop"));
    const AutostartFile file{QString::fromStdString(dir.Path("autostart/app.desktop")),
                             QStringLiteral("vendlore"), kAppId};
    // The mode a new entry gets where nothing stood.
    const AutostartFile fresh{QString::fromStdString(dir.Path("fresh/app.desktop")),
                              QStringLiteral("vendlore"), kAppId};
    // The mode of a new file depends on the umask, so a fresh entry serves as the measure instead
    // of a fixed number.
    ASSERT_EQ(SetAutostart(fresh, true), std::nullopt);

    ASSERT_EQ(SetAutostart(file, true), std::nullopt);

    EXPECT_EQ(dir.Read("elsewhere/.bashrc"), "mine\n");
    // Looks at the entry itself without following a link. With plain status, a link that was still
    // there would pass as the regular file it names.
    const fs::file_status entry = fs::symlink_status(file.path.toStdString());
    EXPECT_EQ(entry.type(), fs::file_type::regular);
    EXPECT_EQ(entry.permissions(), fs::status(fresh.path.toStdString()).permissions());
    // The entries differ in path but share program and identifier, so their text has to be the
    // same.
    EXPECT_EQ(dir.Read("autostart/app.desktop"), dir.Read("fresh/app.desktop"));
    EXPECT_EQ(
        Value(QByteArray::fromStdString(dir.Read("autostart/app.desktop")), QStringLiteral("Exec")),
        "vendlore --background");

    // An entry the user closed to others stays closed when it is written again.
    fs::permissions(file.path.toStdString(), fs::perms::owner_read | fs::perms::owner_write);
    // The file is replaced, not written in place, so its earlier mode has to be carried over. The
    // entry stays at 0600 even where a fresh one would be open to others.
    ASSERT_EQ(SetAutostart(file, true), std::nullopt);
    EXPECT_EQ(fs::status(file.path.toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // Turned off with a link there again: the link goes, its target stays.
    fs::remove(file.path.toStdString());
    fs::create_symlink(target, file.path.toStdString());
    ASSERT_EQ(SetAutostart(file, false), std::nullopt);
    // Asks about the link itself, so a link left behind would be noticed even if its target were
    // gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file.path.toStdString())));
    EXPECT_EQ(dir.Read("elsewhere/.bashrc"), "mine\n");
}

TEST(Autostart, FileLivesInTheConfigFolderTheDesktopSessionReads) {
    // An XDG_CONFIG_HOME that is empty or not absolute falls back to .config in the home folder. A
    // slash at the end of either folder must not show up twice in the path.
    const struct {
        const char* name;
        const char* home;
        const char* xdgConfigHome;
        const char* path;
    } rows[] = {
        {"XDG_CONFIG_HOME", "/home/me", "/cfg", "/cfg/autostart/net.example.app.desktop"},
        {"unset", "/home/me", "", "/home/me/.config/autostart/net.example.app.desktop"},
        {"relative is ignored", "/home/me", "cfg",
         "/home/me/.config/autostart/net.example.app.desktop"},
        {"trailing slash", "/home/me/", "/cfg/", "/cfg/autostart/net.example.app.desktop"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AutostartPathFor(row.home, row.xdgConfigHome, kAppId), row.path) << row.name;
    }
}

// The installed client is named by its bare name; one run from elsewhere by its full path.
TEST(Autostart, EntryRunsTheInstalledNameOnlyWhenThatIsTheRunningProgram) {
    test::TempDir dir("vendlore-autostart");
    const QString installed = QString::fromStdString(dir.Write("usr/bin/vendlore", "#!/bin/sh\n"));
    const QString build =
        QString::fromStdString(dir.Write("build/src/app/vendlore", "#!/bin/sh\n"));
    // The link has another path than the installed file but leads to it, so comparing the two
    // paths as text would not be enough.
    std::filesystem::create_symlink(installed.toStdString(), dir.Path("bin-link"));
    const QString link = QString::fromStdString(dir.Path("bin-link"));
    const QString name = QStringLiteral("vendlore");
    // The empty QString stands for a program not found on PATH. In the rows, name is the variable
    // above and not the member of the same name.
    const struct {
        const char* name;
        QString running;
        QString onPath;
        QString expected;
    } rows[] = {
        {"installed one runs", installed, installed, name},
        {"found on PATH through a link", installed, link, name},
        {"a build runs, another is installed", build, installed, build},
        {"nothing on PATH", build, QString(), build},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AutostartProgram(row.running, row.onPath, name), row.expected) << row.name;
    }
}

}  // namespace
}  // namespace vendlore

namespace vendlore {
namespace {

// The second path has no spaces and is quoted all the same. Backslashes stay single here, unlike
// in the Exec line, where one in the path becomes four.
TEST(Autostart, TheRunValueQuotesThePathWhateverItHolds) {
    EXPECT_EQ(AutostartCommand(QStringLiteral("C:\\Program Files\\Vendlore\\vendlore.exe")),
              "\"C:\\Program Files\\Vendlore\\vendlore.exe\" --background");
    EXPECT_EQ(AutostartCommand(QStringLiteral("C:\\V\\vendlore.exe")),
              "\"C:\\V\\vendlore.exe\" --background");
}

}  // namespace
}  // namespace vendlore
