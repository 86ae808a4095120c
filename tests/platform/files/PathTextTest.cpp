// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/files/PathText.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <filesystem>
#include <string>

#include "gui_support/WaitUntil.h"
#include "platform/files/FolderWatcher.h"
#include "platform/preferences/Preferences.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;

// Folder names players have, in UTF-8; no one ANSI code page holds them all.
constexpr const char* kNames[] = {"Spielstände", "Сохранения", "セーブ", "plain"};

TEST(PathText, CorePathsAreUtf8BothWays) {
    for (const char* name : kNames) {
        const std::string utf8 = std::string("C:/Games/") + name;
        EXPECT_EQ(ToCorePath(QString::fromUtf8(utf8)), utf8) << utf8;
        EXPECT_EQ(FromCorePath(utf8), QString::fromUtf8(utf8)) << utf8;
    }
}

TEST(PathText, PreferencesAreKeptInAFolderWithAnyName) {
    const test::TempDir dir("vendlore-pathtext");
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const std::string file = dir.Path(std::string(name) + "/preferences.json");
        {
            Preferences stored(PreferencesFile{FromCorePath(file)});
            ASSERT_FALSE(stored.SetString(QStringLiteral("MailDir"), QStringLiteral("kept")));
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(test::Utf8Path(file)));
        const Preferences read(PreferencesFile{FromCorePath(file)});
        EXPECT_EQ(read.String(QStringLiteral("MailDir")), QStringLiteral("kept"));
    }
}

TEST(PathText, MailIsSeenInAFolderWithAnyName) {
    const test::TempDir dir("vendlore-pathtext");
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(test::Utf8Path(dir.Path(name)));
        // Polled often, so that a system without change notes sees the mail soon as well.
        FolderWatcher watcher(EntryFilter::EndingIn(".txt"), {.pollInterval = 100ms});
        ASSERT_FALSE(watcher.Watch(FromCorePath(dir.Path(name))));
#if defined(_WIN32)
        // The folder's first listing is read on the poller's thread; mail written before it
        // would be part of what was there.
        QSignalSpy looked(&watcher, &FolderWatcher::looked);
        ASSERT_TRUE(test::WaitUntil([&] { return !looked.isEmpty(); }));
#endif
        QSignalSpy changed(&watcher, &FolderWatcher::changed);

        dir.Write(std::string(name) + "/mail.txt", "receipt");

        EXPECT_TRUE(test::WaitUntil([&] { return !changed.isEmpty(); }));
    }
}

}  // namespace
}  // namespace vendlore
