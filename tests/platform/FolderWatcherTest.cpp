/*
 * Checks which changes in a folder make FolderWatcher emit changed, when it emits lost, and how
 * Watch reports a folder it cannot use. The tests work on real files in a temporary directory, and
 * the signals arrive through the event loop. Each spy is attached after Watch and before the
 * change, so it counts only what the change causes. One watcher serves all rows of a table, so
 * each row sets up its files and calls Watch again.
 */
#include "platform/FolderWatcher.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gui_support/WaitUntil.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

using test::WaitUntil;

// Long enough for the kernel's events to reach the watcher: they are queued at once.
constexpr int kNoEventMs = 300;

// dir_ has to be declared before folder_, whose path is built from it.
class FolderWatcherTest : public ::testing::Test {
public:  // the rows reach in
    FolderWatcherTest() { std::filesystem::create_directories(folder_); }

    std::string In(const std::string& name) const { return folder_ + "/" + name; }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when Write returns. The default mode replaces the content; std::ios::app adds to it.
    void Write(const std::string& name, const std::string& bytes,
               std::ios::openmode mode = std::ios::trunc) const {
        std::ofstream(In(name), std::ios::binary | mode) << bytes;
    }
    // The returned status holds an error if there is one, so ASSERT_FALSE(Watch()) means the watch
    // began.
    Status Watch() { return watcher_.Watch(QString::fromStdString(folder_)); }

    test::TempDir dir_{"vendlore-folderwatch"};
    const std::string folder_ = dir_.Path("DiscardedMail");
    FolderWatcher watcher_{QStringLiteral(".txt")};
};

TEST_F(FolderWatcherTest, ReportsMailThatAppearsOrChangesAndNothingElse) {
    const struct {
        const char* name;
        std::function<void(FolderWatcherTest&)> change;
        bool reported;
    } rows[] = {
        {"new mail", [](auto& t) { t.Write("b.txt", "new"); }, true},
        // The toolkit's folder watch misses these two: the folder's own entries do not change.
        {"rewritten in place, same size", [](auto& t) { t.Write("a.txt", "old"); }, true},
        {"appended to", [](auto& t) { t.Write("a.txt", "+", std::ios::app); }, true},
        {"renamed in from elsewhere",
         [](auto& t) {
             t.dir_.Write("outside.txt", "moved");
             std::filesystem::rename(t.dir_.Path("outside.txt"), t.In("c.txt"));
         },
         true},
        {"renamed from a partial name",
         [](auto& t) {
             // The write under the .part name does not count as mail; the rename to .txt is what
             // has to be reported.
             t.Write("d.part", "done");
             std::filesystem::rename(t.In("d.part"), t.In("d.txt"));
         },
         true},
        {"touched", [](auto& t) { ::utime(t.In("a.txt").c_str(), nullptr); }, true},
        {"a CSV side file", [](auto& t) { t.Write("a.csv", "item\n"); }, false},
        {"an upper-case extension", [](auto& t) { t.Write("MAIL.TXT", "x"); }, false},
        {"read", [](auto& t) { std::ifstream(t.In("a.txt")).get(); }, false},
        {"removed", [](auto& t) { std::filesystem::remove(t.In("a.txt")); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Restores the file an earlier row may have changed, and does so before Watch, so that
        // this write is not taken for the row's own change.
        Write("a.txt", "old");
        ASSERT_FALSE(Watch());
        QSignalSpy changed(&watcher_, &FolderWatcher::changed);

        row.change(*this);

        if (row.reported) {
            EXPECT_TRUE(WaitUntil([&] { return !changed.isEmpty(); }));
        } else {
            // A signal that should not come cannot be waited for, so the loop runs for a fixed
            // time before the spy is checked.
            QTest::qWait(kNoEventMs);
            EXPECT_TRUE(changed.isEmpty());
        }
        // Neither a reported change nor an ignored one ends the watch, not even the removal of a
        // file.
        EXPECT_TRUE(watcher_.watching());
    }
}

TEST_F(FolderWatcherTest, AFolderThatCannotBeWatchedSaysWhy) {
    dir_.Write("plain", "a file");
    const struct {
        const char* name;
        std::string folder;
        std::string reason;
    } rows[] = {
        {"missing", dir_.Path("missing"), "No such file or directory"},
        {"a file", dir_.Path("plain"), "Not a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Begins with a good watch, so the last check of the row shows that a refused folder also
        // ends the watch before it.
        ASSERT_FALSE(Watch());
        const Status refused = watcher_.Watch(QString::fromStdString(row.folder));
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->text, "cannot watch " + row.folder + ": " + row.reason);
        EXPECT_FALSE(watcher_.watching());
    }
}

TEST_F(FolderWatcherTest, AFolderRemovedOrMovedAwayIsReportedLost) {
    const struct {
        const char* name;
        std::function<void(FolderWatcherTest&)> change;
    } rows[] = {
        {"removed", [](auto& t) { std::filesystem::remove_all(t.folder_); }},
        {"moved away",
         [](auto& t) { std::filesystem::rename(t.folder_, t.dir_.Path("elsewhere")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what an earlier move left behind and makes the folder anew, as both changes take
        // it away. Without it the next Watch would fail.
        std::filesystem::remove_all(dir_.Path("elsewhere"));
        std::filesystem::create_directories(folder_);
        ASSERT_FALSE(Watch());
        QSignalSpy lost(&watcher_, &FolderWatcher::lost);

        row.change(*this);

        EXPECT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
        // Once the folder is lost the watch is over; making the folder again does not revive it,
        // so the owner has to call Watch.
        EXPECT_FALSE(watcher_.watching());
    }
}

TEST_F(FolderWatcherTest, WatchingAnotherFolderForgetsTheFirst) {
    const std::string other = dir_.Path("other");
    std::filesystem::create_directories(other);
    ASSERT_FALSE(Watch());
    ASSERT_FALSE(watcher_.Watch(QString::fromStdString(other)));
    QSignalSpy changed(&watcher_, &FolderWatcher::changed);

    // A mail that would be reported if the first folder were still watched.
    Write("a.txt", "in the first folder");
    QTest::qWait(kNoEventMs);
    EXPECT_TRUE(changed.isEmpty());

    // Shows that the silence before came from forgetting the first folder, not from a watcher that
    // had stopped working.
    std::ofstream(other + "/b.txt") << "in the second";
    EXPECT_TRUE(WaitUntil([&] { return !changed.isEmpty(); }));
}

}  // namespace
}  // namespace vendlore
