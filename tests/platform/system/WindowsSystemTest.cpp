// SPDX-License-Identifier: GPL-3.0-or-later

// What the client does through Windows' own places and services; built for Windows alone and
// run under Wine by scripts/test-windows.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>

#include <chrono>
#include <memory>
#include <string>

#include "core/history/HistoryPath.h"
#include "gui_support/WaitUntil.h"
#include "platform/files/FolderChangeNotes.h"
#include "platform/files/FolderWatcher.h"
#include "platform/log/LogLocation.h"
#include "platform/preferences/Preferences.h"
#include "platform/system/Autostart.h"
#include "platform/system/MachineId.h"
#include "platform/system/SingleInstance.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;

// A Run key of the test's own: the user's real one is never touched.
const QString kScratchRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Vendlore-tests\\Run");

// One variable ends in a backslash and the other does not, yet both must yield paths with single
// forward slashes. Preferences go to the roaming folder, the log and the history to the local one.
// The variables have to be set before the path functions are called.
TEST(WindowsSystem, EachFileGoesToItsProfileFolderWithForwardSlashes) {
    const test::ScopedEnvironment roaming("APPDATA", "C:\\Users\\Ann\\AppData\\Roaming\\");
    const test::ScopedEnvironment local("LOCALAPPDATA", "C:\\Users\\Ann\\AppData\\Local");
    const std::string id(build::kAppId);
    EXPECT_EQ(LogFilePath(), "C:/Users/Ann/AppData/Local/vendlore/" + id + "/vendlore.log");
    EXPECT_EQ(HistoryPath(id), "C:/Users/Ann/AppData/Local/vendlore/" + id + "/history.sqlite3");
    EXPECT_EQ(Preferences::PathFor(QStringLiteral("app")),
              "C:/Users/Ann/AppData/Roaming/vendlore/app/preferences.json");
    // The lock and the pipe's name sit beside the log: Windows names no runtime folder.
    EXPECT_EQ(SingleInstanceFolder().toStdString(), "C:/Users/Ann/AppData/Local/vendlore/" + id);
}

TEST(WindowsSystem, AutostartIsTheRunValueWithTheQuotedPathAndTheBackgroundSwitch) {
    // The path has a space in it, so the command line in the Run value works only if the program
    // is quoted.
    const AutostartFile file{kScratchRunKey, QStringLiteral("C:\\Program Files\\V\\vendlore.exe"),
                             QStringLiteral("app")};
    ASSERT_EQ(SetAutostart(file, true), std::nullopt);
    EXPECT_TRUE(AutostartEnabled(file));
    // Reads the registry directly instead of asking AutostartEnabled, so that writer and reader
    // cannot agree on a wrong value.
    const QSettings run(kScratchRunKey, QSettings::NativeFormat);
    EXPECT_EQ(run.value(QStringLiteral("Vendlore")).toString(),
              "\"C:\\Program Files\\V\\vendlore.exe\" --background");

    ASSERT_EQ(SetAutostart(file, false), std::nullopt);
    EXPECT_FALSE(AutostartEnabled(file));
    // A new QSettings looks at the key again after the removal; the value itself must be gone, not
    // merely emptied.
    EXPECT_FALSE(
        QSettings(kScratchRunKey, QSettings::NativeFormat).contains(QStringLiteral("Vendlore")));
    EXPECT_EQ(SetAutostart(file, false), std::nullopt) << "removing twice is no failure";
}

// Put between quotes, this path would read "C:\a" evil.exe" and Windows would take C:\a as the
// program and the rest as arguments. SetAutostart has to return an error and leave autostart off.
// The scratch key is shared with the test above, which removes its value before it ends.
TEST(WindowsSystem, AutostartRefusesAPathThatWouldEndItsQuotesEarly) {
    const AutostartFile file{kScratchRunKey, QStringLiteral("C:\\a\" evil.exe"),
                             QStringLiteral("app")};
    EXPECT_NE(SetAutostart(file, true), std::nullopt);
    EXPECT_FALSE(AutostartEnabled(file));
}

// Looks at the description of the entry without calling SetAutostart, because this one names the
// user's real Run key.
TEST(WindowsSystem, TheClientRunsFromItsOwnPathAsTheRunValueSaysIt) {
    const AutostartFile file = AutostartFile::ForThisClient(QStringLiteral("app"));
    EXPECT_EQ(
        file.path,
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_TRUE(file.program.endsWith(QStringLiteral(".exe"))) << file.program.toStdString();
    // Qt reports paths with forward slashes; the Run value needs the native backslashes.
    EXPECT_FALSE(file.program.contains(u'/')) << file.program.toStdString();
}

TEST(WindowsSystem, MachineIdIsTheRegistrysMachineGuid) {
    const Result<std::string> id = ReadMachineId();
    ASSERT_TRUE(id.ok()) << id.error().text;
    // Anchored at both ends, so stray blanks or a line feed around the id would fail too. Hex
    // digits may be in either case.
    const QRegularExpression guid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(guid.match(QString::fromStdString(*id)).hasMatch()) << *id;
}

TEST(WindowsSystem, ChangeNotesTellOfAFileWrittenInTheFolder) {
    const test::TempDir dir;
    // Declared before the notes object and therefore destroyed after it, so the callback never
    // counts into a dead variable.
    int notes = 0;
    const std::unique_ptr<FolderChangeNotes> changes =
        FolderChangeNotes::Open(QString::fromStdString(dir.path()), [&notes] { ++notes; });
    ASSERT_NE(changes, nullptr);
    dir.Write("a.txt", "mail");
    // Asks for at least one note, not exactly one: a single write can be reported more than once,
    // as when a file is created and then filled.
    EXPECT_TRUE(test::WaitUntil([&notes] { return notes > 0; }));
    // A folder that does not exist yields a null pointer, which callers must check before they
    // rely on notes.
    EXPECT_EQ(FolderChangeNotes::Open(QString::fromStdString(dir.Path("missing")), [] {}), nullptr);
}

TEST(WindowsSystem, AWatchedFolderTellsOfAFileLongBeforeItsNextPoll) {
    const test::TempDir dir;
    FolderWatcherOptions options;
    // With an hour between polls, a change seen within the wait must have come from a change note.
    options.pollInterval = std::chrono::hours(1);
    FolderWatcher watcher(EntryFilter::EndingIn(".txt"), options);
    int changes = 0;
    int looks = 0;
    QObject::connect(&watcher, &FolderWatcher::changed, [&changes] { ++changes; });
    QObject::connect(&watcher, &FolderWatcher::looked, [&looks] { ++looks; });
    ASSERT_EQ(watcher.Watch(QString::fromStdString(dir.path())), std::nullopt);
    // Without this wait the file could be written before the first look, which would then find it
    // as part of the folder's starting state.
    ASSERT_TRUE(test::WaitUntil([&looks] { return looks > 0; }));  // the first look is done
    dir.Write("a.txt", "mail");
    EXPECT_TRUE(test::WaitUntil([&changes] { return changes > 0; }));
    // The name stays the same while the content grows from 4 to 16 characters, so comparing names
    // alone would miss this change.
    dir.Write("a.txt", "mail, longer now");  // written in place
    EXPECT_TRUE(test::WaitUntil([&changes] { return changes > 1; }));
}

}  // namespace
}  // namespace vendlore
