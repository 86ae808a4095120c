/*
 * Checks that changes to one file path come out of a watcher as its settled signal. The fixture
 * offers two ways to change the file: writing into it in place, or renaming another file over it,
 * which leaves a different file at the same path. One test sends a chain of changes through a
 * single watcher, where each step starts from the state the step before left. The other makes many
 * changes before the event loop runs and expects a single signal for them all.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gui_support/WaitUntil.h"
#include "platform/files/FileWatcher.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

using test::WaitUntil;

class FileWatcherTest : public ::testing::Test {
protected:
    void Replace(const std::string& bytes) const {
        dir.Write("f.new", bytes);
        ASSERT_EQ(std::rename(dir.Path("f.new").c_str(), path.c_str()), 0);
    }
    void Rewrite(const std::string& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    test::TempDir dir{"vendlore-filewatch"};
    // Declared after dir because it is built from it.
    const std::string path = dir.Path("f.json");
};

TEST_F(FileWatcherTest, EachKindOfChangeIsReportedAgainAndAgain) {
    FileWatcher watcher(QString::fromStdString(path));
    QSignalSpy settled(&watcher, &FileWatcher::settled);
    const struct {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"made", [&] { Rewrite("1"); }},
        {"rewritten in place", [&] { Rewrite("2"); }},
        {"replaced", [&] { Replace("3"); }},
        // Only seen if the replaced file was watched again.
        {"rewritten after a replace", [&] { Rewrite("4"); }},
        {"replaced again", [&] { Replace("5"); }},
        {"removed", [&] { std::filesystem::remove(path); }},
        {"made again", [&] { Rewrite("6"); }},
        {"rewritten", [&] { Rewrite("7"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the signals of earlier rows, so that only this change can satisfy the wait.
        settled.clear();
        row.change();
        EXPECT_TRUE(WaitUntil([&] { return !settled.isEmpty(); }));
    }
}

TEST_F(FileWatcherTest, ABurstOfWritesIsReportedOnceAfterItSettles) {
    Rewrite("0");
    FileWatcher watcher(QString::fromStdString(path));
    QSignalSpy settled(&watcher, &FileWatcher::settled);
    // Truncate, then write in parts, then replace: all before the watcher's events are handled.
    Rewrite("");
    for (int part = 0; part < 4; ++part) {
        std::ofstream(path, std::ios::binary | std::ios::app) << part;
    }
    Replace("{}");
    ASSERT_TRUE(WaitUntil([&] { return !settled.isEmpty(); }));
    // Waits five settle times more, long enough for a second report to arrive and be counted.
    QTest::qWait(5 * FileWatcher::kSettleMs);
    EXPECT_EQ(settled.size(), 1);
}

}  // namespace
}  // namespace vendlore
