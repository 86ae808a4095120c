// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/files/FolderWatcher.h"
#include "platform/preferences/Preferences.h"
#include "support/CaptureStderr.h"

namespace vendlore {
namespace {

using test::WaitUntil;

// Tests a JSON preferences store from reading and writing to damage, threads and outside edits.
// The fixture gives each test its own temporary folder, and a store is mostly built on a file
// there and checked against the bytes on disk. A second store on the same path plays the restarted
// program. Damage tests pass in a fixed clock so the name of the moved file is known. Watch tests
// change the file from outside and wait for the store's folder watcher, which needs the event loop
// to run.
std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Another program saving the way careful editors do: a new file renamed over the old one.
void ReplaceFile(const QString& path, const std::string& bytes) {
    const QString temporary = path + ".new";
    // The unnamed stream is destroyed at the end of this statement, which closes the file. The
    // rename below therefore puts complete content in place in one step.
    std::ofstream(temporary.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(std::rename(temporary.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
}

// Another program writing in place: truncate, then the content in two separate writes.
void RewriteFile(const QString& path, const std::string& bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    // The flush leaves half a document on disk during the pause, so a reader that comes too early
    // finds JSON that is cut off.
    out << bytes.substr(0, bytes.size() / 2) << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    out << bytes.substr(bytes.size() / 2) << std::flush;
}

// The watcher the preferences follow their file with; its changed() reaches them first.
FolderWatcher* WatcherOf(Preferences& prefs) {
    // Finds the watcher through Qt's object tree, so it has to stay a child of the preferences
    // object.
    FolderWatcher* watcher = prefs.findChild<FolderWatcher*>();
    EXPECT_NE(watcher, nullptr);
    return watcher;
}

// A Status holds an error when something failed and is empty on success, the reverse of a truth
// value. This turns it round for EXPECT_TRUE and puts the error text in the failure message.
testing::AssertionResult Ok(const Status& status) {
    if (status) {
        return testing::AssertionFailure() << status->text;
    }
    return testing::AssertionSuccess();
}

unsigned ModeOf(const QString& path) {
    struct stat info {};
    // Follows links, so for a link this is the mode of the file it names. A path that cannot be
    // examined gives 0. The mask keeps the setuid, setgid and sticky bits, so a stray one would
    // show up too.
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// QTemporaryDir removes the folder with its contents when the fixture goes, so tests can reuse
// names such as p.json.
class PreferencesStore : public testing::Test {
protected:
    QString PathOf(const QString& name) const { return folder_.filePath(name); }
    QString Write(const QString& name, const std::string& bytes) const {
        const QString path = PathOf(name);
        // Replaces what the file held before. The stream closes at the end of the statement, so
        // the bytes are there for a store built right afterwards.
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    }

    QTemporaryDir folder_;
};

TEST_F(PreferencesStore, ReadsFallBackForMissingKeysAndOtherTypes) {
    const Preferences prefs(PreferencesFile{Write(
        "p.json",
        R"({"name":"Ada","on":true,"off":false,"count":5,"zero":0,"none":null,"list":["x"]})")});

    struct StringRow {
        const char* key;
        QString fallback;
        QString expected;
    };
    // A value of another type counts as missing and is not converted: count holds 5, yet reading
    // it as a string gives "fb" and not "5".
    const StringRow strings[] = {
        {"name", "fb", "Ada"}, {"missing", "fb", "fb"}, {"count", "fb", "fb"}, {"on", "fb", "fb"},
        {"none", "fb", "fb"},  {"list", "fb", "fb"},    {"missing", {}, ""},
    };
    for (const StringRow& row : strings) {
        EXPECT_EQ(prefs.String(row.key, row.fallback), row.expected) << "String(" << row.key << ")";
    }

    struct BoolRow {
        const char* key;
        bool fallback;
        bool expected;
    };
    // The key "name" is tried with both fallbacks to show that the result follows the fallback and
    // is not a fixed value. "zero" with fallback true shows that 0 is not taken as false.
    const BoolRow bools[] = {
        {"on", false, true},  {"off", true, false},   {"missing", true, true},
        {"name", true, true}, {"name", false, false}, {"count", false, false},
        {"zero", true, true}, {"none", true, true},
    };
    for (const BoolRow& row : bools) {
        EXPECT_EQ(prefs.Bool(row.key, row.fallback), row.expected)
            << "Bool(" << row.key << ", " << row.fallback << ")";
    }
}

TEST_F(PreferencesStore, WritesReachTheFileAndSurviveRestart) {
    // Values the program never writes itself must come through a rewrite exactly.
    const QString path =
        Write("p.json", R"({"big":9007199254740993,"low":-9223372036854775808,"gone":"x"})");
    {
        // The store lives in its own block, so it is gone before the file is examined and read
        // again.
        Preferences prefs{PreferencesFile{path}};
        EXPECT_TRUE(Ok(prefs.SetString("name", "Grace \"G\" Hopper ✓")));
        EXPECT_TRUE(Ok(prefs.SetBool("compact", true)));
        // The same key is written twice; the later value has to be the one on disk.
        EXPECT_TRUE(Ok(prefs.SetBool("compact", false)));
        EXPECT_TRUE(Ok(prefs.Remove("gone")));
        // Removing a key that does not exist counts as success.
        EXPECT_TRUE(Ok(prefs.Remove("never there")));
    }

    // With exceptions off, a broken file gives a discarded value. The comparison below then fails
    // and prints the text, where an exception would end the test.
    const nlohmann::json onDisk = nlohmann::json::parse(ReadFile(path), nullptr, false);
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Had the store
    // passed it through a double, 9007199254740992 would come back.
    const nlohmann::json expected = {{"big", std::int64_t{9007199254740993}},
                                     {"low", std::numeric_limits<std::int64_t>::min()},
                                     {"name", "Grace \"G\" Hopper ✓"},
                                     {"compact", false}};
    EXPECT_EQ(onDisk, expected) << ReadFile(path);

    const Preferences restarted{PreferencesFile{path}};
    EXPECT_EQ(restarted.String("name"), QString("Grace \"G\" Hopper ✓"));
    // The fallback is true, so a false here can come only from the file.
    EXPECT_FALSE(restarted.Bool("compact", true));
    EXPECT_EQ(restarted.String("gone", "fb"), "fb");
}

TEST_F(PreferencesStore, AWriteGoesToTheFileALinkNamesAndKeepsTheLink) {
    // Users who keep their settings elsewhere link the file into place.
    const QString kept = Write("kept.json", R"({"old":1})");
    const QString path = PathOf("p.json");
    // The target is a relative name, which the system resolves from the folder the link stands in,
    // not from the working folder of the test.
    ASSERT_EQ(::symlink("kept.json", path.toLocal8Bit().constData()), 0);
    {
        Preferences prefs{PreferencesFile{path}};
        EXPECT_TRUE(Ok(prefs.SetString("name", "Ada")));
    }
    // A plain rename onto the path would replace the link with a regular file and leave kept.json
    // with its old content.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    const nlohmann::json onDisk = nlohmann::json::parse(ReadFile(kept), nullptr, false);
    EXPECT_EQ(onDisk, (nlohmann::json{{"old", 1}, {"name", "Ada"}})) << ReadFile(kept);
    EXPECT_EQ(ModeOf(kept), 0600u);
}

TEST_F(PreferencesStore, ApplicationIdentifierPicksFileUnderConfigFolder) {
    Preferences prefs("net.vendlore.test-store");
    EXPECT_EQ(prefs.path(),
              QDir::homePath() + "/.config/vendlore/net.vendlore.test-store/preferences.json");
    ASSERT_TRUE(Ok(prefs.SetString("k", "v")));
    // The second store is built from the identifier alone and knows nothing of the first, so the
    // value must have travelled through the file.
    EXPECT_EQ(Preferences("net.vendlore.test-store").String("k"), "v");
}

TEST_F(PreferencesStore, FileIsReadableByOwnerOnly) {
    // Even with nothing masked out and an old file that others could read.
    const mode_t oldMask = ::umask(0);
    // Neither folder exists yet, so the store has to create both before it can write.
    const QString fresh = PathOf("new/folder/p.json");
    const QString open = Write("open.json", "{}");
    // This is mode 0644. The write has to tighten an existing file to 0600, not just create new
    // ones that way.
    QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    for (const QString& path : {fresh, open}) {
        Preferences prefs{PreferencesFile{path}};
        EXPECT_TRUE(Ok(prefs.SetString("k", "v")));
        EXPECT_EQ(ModeOf(path), 0600u) << path.toStdString();
    }
    ::umask(oldMask);
}

TEST_F(PreferencesStore, ItsFoldersArePrivateToTheOwner) {
    // Even with nothing masked out, and folders an older version made open to all.
    const mode_t oldMask = ::umask(0);
    const QString config = QDir::homePath() + "/.config";
    const QString ours = config + "/vendlore";
    const struct {
        const char* name;
        const char* appId;
        unsigned oldMode;  // 0: the folders are new
    } rows[] = {
        {"new folders", "net.vendlore.private-new", 0},
        {"open folders", "net.vendlore.private-open", 0755},
        {"folders others could write", "net.vendlore.private-writable", 0777},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString appFolder = ours + "/" + row.appId;
        if (row.oldMode != 0) {
            // Creates the missing parents as well, so both folders exist before the store sees
            // them.
            ASSERT_TRUE(QDir().mkpath(appFolder));
            // The shared folder is opened again for each row that asks for it, since the row
            // before left it at 0700 and would hide a store that no longer tightens it.
            ASSERT_EQ(::chmod(qPrintable(ours), row.oldMode), 0);
            ASSERT_EQ(::chmod(qPrintable(appFolder), row.oldMode), 0);
        }
        // Taken before the store is built, to show that the parent folder keeps the mode it had.
        const unsigned configMode = ModeOf(config);
        Preferences prefs(row.appId);
        // Checked before anything is written: building the store is enough to make the folders
        // private.
        EXPECT_EQ(ModeOf(ours), 0700u);
        EXPECT_EQ(ModeOf(appFolder), 0700u);
        ASSERT_TRUE(Ok(prefs.SetString("k", "v")));
        EXPECT_EQ(ModeOf(appFolder), 0700u);
        EXPECT_EQ(ModeOf(config), configMode) << "not ours to change";
    }
    // A file named directly gets new folders that are private as well.
    const QString fresh = PathOf("a/b/p.json");
    Preferences direct{PreferencesFile{fresh}};
    // Both levels are checked, because a private inner folder says nothing about the one created
    // above it.
    EXPECT_EQ(ModeOf(PathOf("a")), 0700u);
    EXPECT_EQ(ModeOf(PathOf("a/b")), 0700u);
    ::umask(oldMask);
}

TEST_F(PreferencesStore, FailedWriteReportsAndKeepsValues) {
    // A regular file as the parent stops the write whatever rights the test runs with. A folder
    // without write permission would not stop root.
    const QString blocker = Write("blocker", "a file where a folder should be");
    Preferences prefs{PreferencesFile{blocker + "/p.json"}};
    const Status status = prefs.SetString("k", "v");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->text.find(blocker.toStdString()), std::string::npos) << status->text;
    // The refused value must not stay in memory either, or the program would show a setting that
    // is lost at the next start.
    EXPECT_EQ(prefs.String("k", "fb"), "fb");
}

TEST_F(PreferencesStore, BrokenFileAtStartIsLoggedAndReadsEmpty) {
    // Valid JSON, but not an object. The store needs an object at the top, so this counts as
    // broken.
    const QString path = Write("p.json", R"(["not", "an", "object"])");
    std::vector<std::string> lines;
    {
        const test::CaptureStderr capture;
        const Preferences prefs{PreferencesFile{path}};
        EXPECT_EQ(prefs.String("0", "fb"), "fb");
        lines = capture.Lines();
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path.toStdString()), std::string::npos) << lines[0];
}

// An object holding `head` and a member nested so that the whole text is `depth` levels deep.
std::string NestedObject(const std::string& head, size_t depth) {
    // The outer object is one level itself: depth 65 means 64 arrays. Depth has to be at least 2,
    // since 1 leaves the member without a value and 0 wraps round to a huge size.
    const size_t arrays = depth - 1;
    // The head goes in as it is, so unless empty it has to end with its own comma.
    return "{" + head + "\"deep\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

// A fixed clock for the stores under test. Its time of day, 07:15:02, appears as 071502 at the end
// of the names of files moved aside.
const QDateTime kDamageTime(QDate(2026, 12, 16), QTime(7, 15, 2));

// The store's log lines, without the toolkit's chatter.
std::vector<std::string> StoreLines(const test::CaptureStderr& capture) {
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines()) {
        // Qt may write to stderr too, so lines are picked by the store's prefix before they are
        // counted.
        if (line.find("Preferences: ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(PreferencesStore, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // The "cut off" row drops the last four characters, "rue}", and so ends in the middle of the
    // word true.
    const std::string good = R"({"MailDir":"file:///m","CSV":true})";
    // The "garbage" row gives its length of 16 because it holds zero bytes, at the first of which
    // a plain C string would end. Depth 65 is one level more than the 64 that another test expects
    // to be read. Depth 200000 is there for parsers that recurse, which could run out of stack.
    const struct {
        const char* name;
        std::string content;
    } rows[] = {
        {"a stray byte", R"({"MailDir":"file:///m"x,"CSV":true})"},
        {"cut off", good.substr(0, good.size() - 4)},
        {"empty", ""},
        {"an array", R"(["MailDir","file:///m"])"},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"nested 65 deep", NestedObject(R"("MailDir":"file:///m",)", 65)},
        {"nested 200000 deep", NestedObject(R"("MailDir":"file:///m",)", 200'000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row. In a shared one the name for the moved file would already be
        // taken from the second row on, and the store would add a number to it.
        const QTemporaryDir folder;
        const QString path = folder.filePath("p.json");
        std::ofstream(path.toStdString(), std::ios::binary) << row.content;
        const QString aside = path + ".damaged-20261216-071502";

        std::vector<std::string> lines;
        {
            const test::CaptureStderr capture;
            Preferences prefs{PreferencesFile{path, [] { return kDamageTime; }}};
            // Taken straight after construction, so the single line counted below comes from
            // loading and not from the write that follows.
            lines = StoreLines(capture);
            // In several rows the MailDir member is intact and stands before the damage. It is
            // still not used: a file is taken whole or not at all.
            EXPECT_EQ(prefs.String("MailDir", "fb"), "fb");
            EXPECT_TRUE(prefs.Bool("CSV", true));
            ASSERT_TRUE(prefs.damageNotice().has_value());
            EXPECT_EQ(prefs.damageNotice()->text,
                      "the preferences file " + path.toStdString() +
                          " could not be read and was moved aside to " + aside.toStdString() +
                          ". The client starts with empty preferences.");
            // Writing goes on in a new file; the damaged one stays as it was.
            EXPECT_TRUE(Ok(prefs.SetString("currentPage", "welcome")));
        }
        // The moved file has to match byte for byte, so that its owner can still recover something
        // from it.
        EXPECT_EQ(ReadFile(aside), row.content);
        // Just the new key: nothing from the damaged file finds its way into the new one.
        EXPECT_EQ(nlohmann::json::parse(ReadFile(path)),
                  nlohmann::json({{"currentPage", "welcome"}}));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path.toStdString() + ":"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("moved aside to " + aside.toStdString()), std::string::npos)
            << lines[0];
    }
}

TEST_F(PreferencesStore, ASecondDamageInTheSameSecondKeepsTheFirst) {
    const QString path = PathOf("p.json");
    const std::string contents[] = {"first damage", "second damage", "third damage"};
    const QString names[] = {"p.json.damaged-20261216-071502", "p.json.damaged-20261216-071502-2",
                             "p.json.damaged-20261216-071502-3"};
    for (const std::string& content : contents) {
        // The store moved the previous file away, so this creates p.json anew for the next round.
        Write("p.json", content);
        const test::CaptureStderr quiet;
        const Preferences prefs{PreferencesFile{path, [] { return kDamageTime; }}};
        EXPECT_TRUE(prefs.damageNotice().has_value());
    }
    // The first file keeps the plain name and later ones count up from 2, so the third damage ends
    // in "-3". Comparing the contents shows that none was written over.
    for (size_t k = 0; k < std::size(contents); ++k) {
        EXPECT_EQ(ReadFile(PathOf(names[k])), contents[k]) << names[k].toStdString();
    }
    // Moving a damaged file aside does not create an empty one in its place; that waits for the
    // first write.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PreferencesStore, SixtyFourLevelsAreReadAndKeptThroughWrites) {
    // The deepest nesting that is still accepted; one level more is treated as damage in the test
    // above.
    const std::string content = NestedObject(R"("MailDir":"file:///m",)", 64);
    const QString path = Write("p.json", content);
    Preferences prefs{PreferencesFile{path}};
    EXPECT_FALSE(prefs.damageNotice().has_value());
    EXPECT_EQ(prefs.String("MailDir"), "file:///m");
    ASSERT_TRUE(Ok(prefs.SetBool("CSV", true)));
    nlohmann::json expected = nlohmann::json::parse(content);
    expected["CSV"] = true;
    // Compares the whole document, so the deep member the store has no use for must survive the
    // rewrite too.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(path)), expected);
    EXPECT_TRUE(QDir(folder_.path()).entryList({"*damaged*"}).isEmpty());
}

TEST_F(PreferencesStore, FileThatIsNotRegularIsLeftAloneAndNotWrittenOver) {
    // Opening a FIFO to read would normally block until someone writes to it, and /dev/zero has no
    // end. The store has to look at the type before it reads, or the test would hang here.
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        unsigned type;
    } rows[] = {
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(qPrintable(path), 0600), 0); },
         S_IFIFO},
        {"a link to /dev/zero",
         [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, S_IFLNK},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, S_IFDIR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir folder;
        const QString path = folder.filePath("p.json");
        row.make(path);

        std::vector<std::string> lines;
        Status written;
        {
            const test::CaptureStderr capture;
            Preferences prefs{PreferencesFile{path}};
            lines = StoreLines(capture);
            EXPECT_EQ(prefs.String("MailDir", "fb"), "fb");
            // The notice tells of a file moved aside, and here nothing is moved: the problem is
            // just logged.
            EXPECT_FALSE(prefs.damageNotice().has_value());
            // Kept for after the block, so that the write's own result can be checked once the
            // capture has ended.
            written = prefs.SetString("currentPage", "welcome");
            // As with other failed writes, the refused value is not to be readable afterwards.
            EXPECT_EQ(prefs.String("currentPage", "fb"), "fb");
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path.toStdString() + ": not a regular file"), std::string::npos)
            << lines[0];
        ASSERT_TRUE(written.has_value());
        EXPECT_NE(written->text.find("not a regular file"), std::string::npos) << written->text;
        struct stat info {};
        // Unlike stat, lstat looks at the link itself. With stat the second row would report the
        // device behind the link and not S_IFLNK.
        ASSERT_EQ(::lstat(qPrintable(path), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, row.type);
        // One entry means that the refused write left no temporary file and nothing was moved
        // aside. QDir::System is needed because Qt leaves FIFOs out of a listing without it.
        EXPECT_EQ(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                .size(),
            1);
    }
}

TEST_F(PreferencesStore, ConcurrentWritersAndReaderSeeWholeFiles) {
    const QString path = PathOf("p.json");
    Preferences prefs{PreferencesFile{path}};
    // The file has to exist before the reader thread starts, since a missing file would be read as
    // empty text and counted as broken.
    ASSERT_TRUE(Ok(prefs.SetString("seed", "x")));

    std::atomic<bool> writing{true};
    std::atomic<int> fileReads{0};
    std::atomic<int> brokenReads{0};
    std::thread reader([&] {
        while (writing) {
            const nlohmann::json read = nlohmann::json::parse(ReadFile(path), nullptr, false);
            ++fileReads;
            // Text caught halfway through a write does not parse, and the discarded value that
            // results is not an object.
            if (!read.is_object()) {
                ++brokenReads;
            }
        }
    });
    constexpr int kWrites = 150;
    std::atomic<int> writeErrors{0};
    std::atomic<int> lostReads{0};
    // Both threads use the same store but a key of their own, so reading a key straight after
    // setting it must give the value just written.
    const auto writer = [&](const QString& key) {
        for (int i = 0; i < kWrites; ++i) {
            // Long and short values in turn: a write in place would leave a torn tail.
            const QString value = QString::number(i) + QString(i % 2 == 0 ? 400 : 1, 'v');
            // With i = 0 the value is "0" and 400 letters, with i = 1 it is "1v", so the file
            // shrinks and grows from write to write.
            if (prefs.SetString(key, value).has_value()) {
                ++writeErrors;
            }
            if (prefs.String(key) != value) {
                ++lostReads;
            }
        }
    };
    std::thread first(writer, QStringLiteral("first"));
    std::thread second(writer, QStringLiteral("second"));
    first.join();
    second.join();
    // Cleared after both writers are done, so the reader is at work during all of their writes.
    writing = false;
    reader.join();

    EXPECT_EQ(writeErrors, 0);
    EXPECT_EQ(lostReads, 0);
    // Without at least one read, a count of zero broken reads would prove nothing.
    EXPECT_GT(fileReads, 0);
    EXPECT_EQ(brokenReads, 0) << "of " << fileReads << " reads";
    const Preferences restarted{PreferencesFile{path}};
    // The last i is 149, which is odd and so gets a single letter: "149v". Finding it under both
    // keys shows that neither thread's final write dropped the other's.
    const QString last = QString::number(kWrites - 1) + "v";
    EXPECT_EQ(restarted.String("first"), last);
    EXPECT_EQ(restarted.String("second"), last);
}

class PreferencesWatch : public PreferencesStore {};

TEST_F(PreferencesWatch, OutsideChangesAreReadBack) {
    using Writer = void (*)(const QString&, const std::string&);
    // Two rounds each: a watch that loses the file after a replace misses the second round.
    struct Row {
        const char* name;
        Writer first;
        Writer second;
    };
    const Row rows[] = {
        {"replaced twice", ReplaceFile, ReplaceFile},
        {"rewritten twice", RewriteFile, RewriteFile},
        {"replaced, then rewritten", ReplaceFile, RewriteFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = Write("p.json", R"({"theme":"light"})");
        Preferences prefs{PreferencesFile{path}};
        // Set up before the first outside write, so no signal is missed.
        QSignalSpy changed(&prefs, &Preferences::changed);

        for (const auto& [write, value] :
             {std::pair{row.first, "dark"}, std::pair{row.second, "system"}}) {
            // The count is compared with this one and not with a fixed number, because a file
            // written in two steps may be reported more than once.
            const int before = changed.count();
            // For the first round this gives {"theme":"dark","extra":true}.
            write(path, std::string(R"({"theme":")") + value + R"(","extra":true})");
            // The value is copied into the lambda by name because C++17 does not let a lambda
            // capture a structured binding directly.
            EXPECT_TRUE(WaitUntil([&, value = value] { return prefs.String("theme") == value; }))
                << "still " << prefs.String("theme").toStdString() << " instead of " << value;
            EXPECT_TRUE(WaitUntil([&] { return changed.count() > before; }));
            EXPECT_TRUE(prefs.Bool("extra"));
        }
    }
}

TEST_F(PreferencesWatch, BrokenOutsideContentKeepsValues) {
    // A cut-off object, an empty file, an array and null. The last two are valid JSON but not
    // objects, and are refused just the same.
    const char* const broken[] = {R"({"theme": "da)", "", R"(["dark"])", "null"};
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        const QString path = Write("p.json", R"({"theme":"light"})");
        Preferences prefs{PreferencesFile{path}};
        QSignalSpy changed(&prefs, &Preferences::changed);

        // Waits on the watcher and not on the preferences, which are expected to stay silent about
        // broken content.
        QSignalSpy settled(WatcherOf(prefs), &FolderWatcher::changed);
        ReplaceFile(path, content);
        // The preferences read the file when their watcher settles, before the spy hears of it.
        ASSERT_TRUE(settled.wait(20'000));
        EXPECT_EQ(prefs.String("theme"), "light");
        // No signal either, since the values that can be read have not changed.
        EXPECT_EQ(changed.count(), 0);

        // The watch goes on after a broken file.
        ReplaceFile(path, R"({"theme":"dark"})");
        EXPECT_TRUE(WaitUntil([&] { return prefs.String("theme") == "dark"; }));
    }
}

TEST_F(PreferencesWatch, OwnWritesAreNotReportedAsOutsideChanges) {
    Preferences prefs{PreferencesFile{PathOf("p.json")}};
    QSignalSpy changed(&prefs, &Preferences::changed);
    // This spy shows that the watcher did notice the write. Without it, a count of zero could just
    // mean that nothing had happened yet.
    QSignalSpy settled(WatcherOf(prefs), &FolderWatcher::changed);
    ASSERT_TRUE(Ok(prefs.SetString("theme", "dark")));
    ASSERT_TRUE(settled.wait(20'000));  // the write was seen and read back
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(prefs.String("theme"), "dark");
}

}  // namespace
}  // namespace vendlore
