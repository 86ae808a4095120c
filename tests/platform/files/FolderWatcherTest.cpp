// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/files/FolderWatcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <QSignalSpy>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "gui_support/ManualClock.h"
#include "gui_support/WaitUntil.h"
#include "support/CaptureStderr.h"
#include "support/FileLimitReached.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

// The kernel queues a change's events during the call that makes it, so handling the events
// pending after it reads them all: what the watcher did not report by then, it never will.
void ReadQueuedEvents() {
    test::ProcessPendingEvents();
}

// The watched folder lies inside dir_, which leaves room beside it for files moved in and folders
// moved away. The order of the members matters: folder_ is built from dir_. The watcher sees
// nothing until a test calls Watch().
class FolderWatcherTest : public ::testing::Test {
public:  // the rows reach in
    FolderWatcherTest() { std::filesystem::create_directories(folder_); }

    std::string In(const std::string& name) const { return folder_ + "/" + name; }
    // The stream is a temporary, so the file is already closed when this returns. The default mode
    // replaces the content; std::ios::app adds to it.
    void Write(const std::string& name, const std::string& bytes,
               std::ios::openmode mode = std::ios::trunc) const {
        std::ofstream(In(name), std::ios::binary | mode) << bytes;
    }
    // A Status holds a value when something went wrong, so ASSERT_FALSE(Watch()) means that the
    // watch was set up.
    Status Watch() { return watcher_.Watch(QString::fromStdString(folder_)); }

    test::TempDir dir_{"vendlore-folderwatch"};
    const std::string folder_ = dir_.Path("DiscardedMail");
    // Without trackUnclosed the tests could not count on unclosed() to name the mail still being
    // written.
    FolderWatcher watcher_{EntryFilter::EndingIn(".txt"), {.trackUnclosed = true}};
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
             // Written in full outside the watched folder, so the rename is the only thing that
             // happens inside it.
             t.dir_.Write("outside.txt", "moved");
             std::filesystem::rename(t.dir_.Path("outside.txt"), t.In("c.txt"));
         },
         true},
        {"renamed from a partial name",
         [](auto& t) {
             // The partial name doesn't pass the .txt filter; the file becomes mail only through
             // the rename.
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
        // Puts back the mail that an earlier row changed or removed. Its three bytes are also what
        // the same-size row writes again, so neither size nor content gives that change away.
        Write("a.txt", "old");
        // Watching starts anew after the setup write and before the spy is made, so the setup
        // can't be taken for the row's change.
        ASSERT_FALSE(Watch());
        QSignalSpy changed(&watcher_, &FolderWatcher::changed);

        row.change(*this);

        if (row.reported) {
            EXPECT_TRUE(WaitUntil([&] { return !changed.isEmpty(); }));
        } else {
            // Silence can't be waited for, so the queued events are handled first and the empty
            // spy is checked after that.
            ReadQueuedEvents();
            EXPECT_TRUE(changed.isEmpty());
        }
        // No row may end the watch, not even the one that removes the mail: the folder itself is
        // still there.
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
        // Starts from a working watch, so that the check of watching() below shows the refused
        // call has ended it.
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
        // Clears the target of the move, which may be left from an earlier run of that row;
        // remove_all does nothing when the path is missing.
        std::filesystem::remove_all(dir_.Path("elsewhere"));
        std::filesystem::create_directories(folder_);
        // The folder of the row before is gone, so the one just made needs a watch of its own.
        ASSERT_FALSE(Watch());
        QSignalSpy lost(&watcher_, &FolderWatcher::lost);

        row.change(*this);

        // A moved folder still exists under its new name, but the watched path no longer leads to
        // it, and that counts as lost.
        EXPECT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
        EXPECT_FALSE(watcher_.watching());
    }
}

TEST_F(FolderWatcherTest, WatchingAnotherFolderForgetsTheFirst) {
    const std::string other = dir_.Path("other");
    std::filesystem::create_directories(other);
    ASSERT_FALSE(Watch());
    ASSERT_FALSE(watcher_.Watch(QString::fromStdString(other)));
    QSignalSpy changed(&watcher_, &FolderWatcher::changed);

    // The name passes the filter, so only the change of folder can keep this write quiet.
    Write("a.txt", "in the first folder");
    ReadQueuedEvents();
    EXPECT_TRUE(changed.isEmpty());

    // Shows that the watcher is alive; without this, the silence above could come from one that
    // reports nothing at all.
    std::ofstream(other + "/b.txt") << "in the second";
    EXPECT_TRUE(WaitUntil([&] { return !changed.isEmpty(); }));
}

TEST_F(FolderWatcherTest, AMissingFolderIsWatchedAsSoonAsItIsMade) {
    const struct {
        const char* name;
        std::string folder;
        std::function<void(FolderWatcherTest&, const std::string&)> make;
    } rows[] = {
        {"made", dir_.Path("made"),
         [](auto&, const std::string& folder) { std::filesystem::create_directory(folder); }},
        {"made with the folders above it", dir_.Path("game/profile/DiscardedMail"),
         [](auto&, const std::string& folder) { std::filesystem::create_directories(folder); }},
        {"renamed into place", dir_.Path("renamed"),
         [](auto& t, const std::string& folder) {
             std::filesystem::create_directory(t.dir_.Path("staged"));
             std::filesystem::rename(t.dir_.Path("staged"), folder);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The call reports an error and yet has an effect: the watcher goes on waiting for the
        // path, and no second Watch() follows in this test.
        const Status missing = watcher_.Watch(QString::fromStdString(row.folder));
        ASSERT_TRUE(missing.has_value());
        EXPECT_EQ(missing->text, "cannot watch " + row.folder + ": No such file or directory");
        EXPECT_FALSE(watcher_.watching());
        QSignalSpy appeared(&watcher_, &FolderWatcher::appeared);
        QSignalSpy changed(&watcher_, &FolderWatcher::changed);

        // For the nested row, game, profile and DiscardedMail all exist before the first event is
        // handled. The watcher must find the lower folders itself and can't count on an event for
        // each.
        row.make(*this, row.folder);

        ASSERT_TRUE(WaitUntil([&] { return !appeared.isEmpty(); }));
        EXPECT_TRUE(watcher_.watching());
        // A mail written now shows that the new folder is watched, not just the place where it
        // appeared.
        std::ofstream(row.folder + "/a.txt") << "mail";
        EXPECT_TRUE(WaitUntil([&] { return !changed.isEmpty(); }));
    }
}

TEST_F(FolderWatcherTest, AFolderRemovedAndMadeAgainIsWatchedAgain) {
    ASSERT_FALSE(Watch());
    QSignalSpy lost(&watcher_, &FolderWatcher::lost);
    QSignalSpy appeared(&watcher_, &FolderWatcher::appeared);
    QSignalSpy changed(&watcher_, &FolderWatcher::changed);
    // The second round shows that a watch which came back by itself can be lost and regained in
    // the same way. Watch() is not called again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(folder_);
        // The spies keep counting across rounds: one loss in the first, two in the second. Waiting
        // for the loss before making the folder again keeps the two changes from being seen as
        // one.
        ASSERT_TRUE(WaitUntil([&] { return lost.size() == round + 1; }));
        EXPECT_FALSE(watcher_.watching());

        std::filesystem::create_directory(folder_);

        ASSERT_TRUE(WaitUntil([&] { return appeared.size() == round + 1; }));
        EXPECT_TRUE(watcher_.watching());
        // Leaves only the mail written next to satisfy the wait, whatever was reported when the
        // folder came back.
        changed.clear();
        Write("new.txt", "mail");
        EXPECT_TRUE(WaitUntil([&] { return !changed.isEmpty(); }));
    }
}

// A mail is being written from its first write until its writer closes it (or it goes).
TEST_F(FolderWatcherTest, TellsWhichMailIsWrittenToAndNotClosedYet) {
    const struct {
        const char* name;
        std::function<void(FolderWatcherTest&, int fd)> end;
    } rows[] = {
        {"closed", [](auto&, int fd) { ::close(fd); }},
        {"removed",
         [](auto& t, int fd) {
             // The name goes while the descriptor is still open, so the entry must be dropped
             // although its file is no longer in the folder.
             std::filesystem::remove(t.In("open.txt"));
             ::close(fd);
         }},
        {"renamed away",
         [](auto& t, int fd) {
             // The new name fails the .txt filter, so the file stops being mail at this point.
             std::filesystem::rename(t.In("open.txt"), t.In("open.old"));
             ::close(fd);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Write("done.txt", "old");
        ASSERT_FALSE(Watch());
        QSignalSpy changed(&watcher_, &FolderWatcher::changed);
        // Opened by hand because Write() closes its file at once, while this test needs a writer
        // that stays open. O_TRUNC empties what the row before may have left.
        const int fd =
            ::open(In("open.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "Your vendor", 11), 11);
        Write("done.txt", "new");                  // written and closed at once
        ::utime(In("done.txt").c_str(), nullptr);  // attributes: no writer

        ASSERT_TRUE(WaitUntil([&] { return watcher_.unclosed().count("open.txt") == 1; }));
        ASSERT_TRUE(WaitUntil([&] { return changed.size() > 0; }));
        // Handles what is still queued for done.txt before counting. A size of 1 then means that
        // it was dropped at its close, and that the later touch did not add it again.
        ReadQueuedEvents();
        EXPECT_EQ(watcher_.unclosed().size(), 1u);

        row.end(*this, fd);

        EXPECT_TRUE(WaitUntil([&] { return watcher_.unclosed().empty(); }));
        std::filesystem::remove(In("open.old"));
    }
}

TEST_F(FolderWatcherTest, WhereTheKernelRefusesAWatchTheListingIsReadInTurn) {
    // The fixture has already made the folder; it is removed so that polling starts from a missing
    // one.
    std::filesystem::remove_all(folder_);
    FolderWatcher watcher(EntryFilter::EndingIn(".txt"),
                          {.pollInterval = 100ms, .openInotify = test::InotifyAtTheFileLimit});
    QSignalSpy appeared(&watcher, &FolderWatcher::appeared);
    QSignalSpy changed(&watcher, &FolderWatcher::changed);
    QSignalSpy lost(&watcher, &FolderWatcher::lost);
    QSignalSpy looked(&watcher, &FolderWatcher::looked);
    // Set up before Watch(), because the line about polling is written during that call.
    test::CaptureStderr log;
    const Status missing = watcher.Watch(QString::fromStdString(folder_));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->text, "cannot watch " + folder_ + ": No such file or directory");
    // The two flags answer different questions: polling() tells how the watcher looks, watching()
    // whether the folder is there to look at. Here the first is true while the second is not yet.
    EXPECT_TRUE(watcher.polling());
    EXPECT_FALSE(watcher.watching());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].substr(20),
              "Watching " + folder_ +
                  " by reading it every 100 ms: the system refused a watch: Too many open files");

    std::filesystem::create_directory(folder_);
    ASSERT_TRUE(WaitUntil([&] { return !appeared.isEmpty(); }));
    EXPECT_TRUE(watcher.watching());

    const struct {
        const char* name;
        std::function<void()> change;
        bool reported;
    } rows[] = {
        {"new mail", [&] { Write("a.txt", "mail"); }, true},
        {"touched later at the same size",
         [&] {
             // Moves the time stamp ten seconds on and leaves the size alone, so the listing
             // differs only in its time. A step this large shows even where a file system keeps
             // coarse times.
             std::filesystem::last_write_time(In("a.txt"),
                                              std::filesystem::last_write_time(In("a.txt")) + 10s);
         },
         true},
        {"not mail", [&] { Write("a.csv", "item\n"); }, false},
        {"removed", [&] { std::filesystem::remove(In("a.txt")); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        changed.clear();
        row.change();
        if (row.reported) {
            EXPECT_TRUE(WaitUntil([&] { return !changed.isEmpty(); }));
        } else {
            // The look under way at the change may have listed before it; the one after that
            // began later for certain.
            test::ProcessPendingEvents();
            // With 7 looks counted here, the wait ends at 9: the eighth may have started before
            // the change, the ninth did not.
            const qsizetype before = looked.size();
            ASSERT_TRUE(WaitUntil([&] { return looked.size() >= before + 2; }));
            EXPECT_TRUE(changed.isEmpty());
        }
    }

    std::filesystem::remove_all(folder_);
    // Polling has to notice the loss of the folder as well, from a listing that no longer
    // succeeds.
    EXPECT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(watcher.watching());
    EXPECT_EQ(log.Lines().size(), 1u);  // one line, however long it polls
}

// One file, watched as the preferences and the appearance settings watch theirs.
class OneFileWatchTest : public ::testing::Test {
protected:
    // The rename puts a different file at the path in one step. A watch tied to the old file would
    // miss the writes that come after.
    void Replace(const std::string& bytes) const {
        dir.Write("f.new", bytes);
        ASSERT_EQ(std::rename(dir.Path("f.new").c_str(), path.c_str()), 0);
    }
    void Rewrite(const std::string& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // ForFile() gets no parent, so the returned pointer is the only owner and the watcher ends
    // with it. The options are taken by value, which lets a test alter the defaults and move them
    // in.
    std::unique_ptr<FolderWatcher> WatchFile(
        FolderWatcherOptions options = FolderWatcher::FileOptions()) const {
        return std::unique_ptr<FolderWatcher>(
            FolderWatcher::ForFile(QString::fromStdString(path), nullptr, std::move(options)));
    }

    test::TempDir dir{"vendlore-filewatch"};
    const std::string path = dir.Path("f.json");
};

TEST_F(OneFileWatchTest, EachKindOfChangeIsReportedAgainAndAgain) {
    // Made while the file doesn't exist yet, so the first row also covers a file that appears
    // later.
    const std::unique_ptr<FolderWatcher> watcher = WatchFile();
    QSignalSpy settled(watcher.get(), &FolderWatcher::changed);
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
        // Each row must bring a report of its own; one left from the row before would hide a watch
        // that had stopped.
        settled.clear();
        row.change();
        EXPECT_TRUE(WaitUntil([&] { return !settled.isEmpty(); }));
    }
}

TEST_F(OneFileWatchTest, ABurstOfWritesIsReportedOnceAfterItSettles) {
    Rewrite("0");
    // Declared before the watcher that uses its timers, so it is destroyed after it.
    test::ManualClock clock;
    FolderWatcherOptions options = FolderWatcher::FileOptions();
    options.timers = clock.Timers();
    const std::unique_ptr<FolderWatcher> watcher = WatchFile(std::move(options));
    QSignalSpy settled(watcher.get(), &FolderWatcher::changed);
    // Truncate, then write in parts, then replace, each step sooner after the one before than
    // the settle time.
    const auto appendPart = [&](int part) {
        // The part number is copied into the step, which runs after appendPart has returned and
        // its parameter is gone.
        return [this, part] { std::ofstream(path, std::ios::binary | std::ios::app) << part; };
    };
    const std::function<void()> steps[] = {
        [&] { Rewrite(""); }, appendPart(0), appendPart(1),
        appendPart(2),        appendPart(3), [&] { Replace("{}"); },
    };
    // Six steps of half a settle time add up to three settle times. Staying quiet all that while
    // is possible only if new writes put the report off again.
    const auto sooner = FolderWatcher::kFileSettle / 2;
    for (const auto& step : steps) {
        step();
        // File events are real while the clock is not: they must be read before time moves on, or
        // the wait would not start from this step.
        ReadQueuedEvents();
        clock.Advance(sooner);
        EXPECT_TRUE(settled.isEmpty());
    }
    ASSERT_TRUE(clock.AdvanceUntil([&] { return !settled.isEmpty(); }, sooner));
    // Five settle times more would bring out a second report, if one were still pending.
    clock.Advance(5 * FolderWatcher::kFileSettle);
    EXPECT_EQ(settled.size(), 1);
}

// A user who keeps the file elsewhere links it into place; writes there are seen as well.
TEST_F(OneFileWatchTest, AFileBehindALinkIsFollowedToWhereItIs) {
    const std::string kept = dir.Path("elsewhere/kept.json");
    std::filesystem::create_directories(dir.Path("elsewhere"));
    std::ofstream(kept) << "0";
    // The watched path is now a link into another folder. Writing to the target changes nothing in
    // the folder that holds the link, so a watch on that folder alone would miss it.
    std::filesystem::create_symlink(kept, path);
    const std::unique_ptr<FolderWatcher> watcher = WatchFile();
    QSignalSpy settled(watcher.get(), &FolderWatcher::changed);
    // Two writes, so that a watch which follows the link for one report only would fail on the
    // second.
    for (const char* content : {"1", "2"}) {
        SCOPED_TRACE(content);
        settled.clear();
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << content;
        EXPECT_TRUE(WaitUntil([&] { return !settled.isEmpty(); }));
    }
}

}  // namespace
}  // namespace vendlore
