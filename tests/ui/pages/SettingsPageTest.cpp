// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/ShownDialogs.h"
#include "ui/widgets/ExactTextEdit.h"
#include "ui/widgets/PathLabel.h"

namespace vendlore {
namespace {

using namespace Qt::StringLiterals;

using test::Information;
using test::ShownDialog;
using test::TakeDialogs;
using test::WaitUntil;

// Drives the settings page through its own widgets and checks mainly the entry's text, the value
// in the preferences file, the message boxes and the status lines. The base fixture owns a
// temporary home, preferences inside it and a shown window; tests that need a stored value put it
// into the preferences before they call BuildPage, because a new page starts from what is stored.
// StoredMailDir reads the file again instead of asking the page. TakeDialogs closes the boxes it
// returns, so a test calls it between two saves to tell their boxes apart.
const QString kAbsent = QStringLiteral("(absent)");
const QString kSubPath = QStringLiteral("/Portalarium/Shroud of the Avatar/DiscardedMail");

// Compared field by field with the box the page opens, so kind, title, wording and line break have
// to match to the letter.
const ShownDialog kAlreadySet =
    Information(QStringLiteral("Folder already set"),
                QStringLiteral("The folder has already been set.\nYou can paste in a new value is "
                               "you need to change it."));

// The box's text is the whole stored value, prefix and mail folder included, not the text that was
// typed.
ShownDialog Updated(const QString& value) {
    return Information(QStringLiteral("DiscardedMail Folder Update"), value);
}

// Member order matters here: the preferences file lies in home_, so home_ is built first and
// removed last. The page is a child of window_, which is destroyed before preferences_ and home_,
// so the page is gone before either of them.
class SettingsPageTest : public ::testing::Test {
protected:
    SettingsPageTest()
        : preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        context_.window = &window_;
        context_.preferences = &preferences_;
        // The layout installs itself on the window, which then owns it. BuildPage adds the page to
        // it, so it has to exist before the first call.
        new QVBoxLayout(&window_);
        window_.resize(480, 320);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // Stands for leaving the page and opening it again: preferences_ and the window stay, just the
    // page is new. A null page_ on the first call is fine for delete, and a deleted widget takes
    // itself out of the window's layout.
    void BuildPage(SettingsPageOptions options = {}) {
        delete page_;
        page_ = new SettingsPage(context_, std::move(options));
        window_.layout()->addWidget(page_);
    }

    // Looked up on each call, since BuildPage deletes the page and a kept pointer would dangle.
    ExactTextEdit* Entry() const {
        return page_->findChild<ExactTextEdit*>(QStringLiteral("mailInput"));
    }
    void Press(const char* button) {
        QTest::mouseClick(page_->findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }
    // Pastes `text` into the emptied entry and presses "Save".
    void Save(const QString& text) {
        // Without the clear, the paste would be added to the value that the last save left in the
        // entry. Going through the clipboard also tests how the entry takes in pasted line breaks
        // and separators.
        Entry()->clear();
        QGuiApplication::clipboard()->setText(text);
        Entry()->paste();
        Press("saveButton");
    }

    QString FolderStatus() const { return Line("folderStatus"); }
    QLabel* LineLabel(const char* name) const {
        return page_->findChild<QLabel*>(QString::fromLatin1(name));
    }
    // A line's text; empty while it is hidden.
    QString Line(const char* name) const {
        const QLabel* line = LineLabel(name);
        // Asks whether the line would show if the page did. A page just added to a visible window
        // is shown by a queued call, so isVisible() could still be false for a line that is meant
        // to be seen.
        return line->isVisibleTo(page_) ? line->text() : QString();
    }
    // The status once the page has one; empty when none came.
    QString AwaitFolderStatus() const {
        // The result of the wait is dropped on purpose: after a timeout the caller gets an empty
        // string, and its own comparison reports the failure.
        WaitUntil([&] { return !FolderStatus().isEmpty(); });
        return FolderStatus();
    }

    // Opens a second Preferences on the same file, so the answer is what reached the disk and not
    // what preferences_ holds in memory. The fallback kAbsent tells a missing key from a stored
    // empty string.
    QString StoredMailDir() const {
        return Preferences(PreferencesFile{preferences_.path()}).String(kMailDirKey, kAbsent);
    }

    test::TempDir home_{"vendlore-settings"};
    Preferences preferences_;
    QWidget window_;
    PageContext context_;
    SettingsPage* page_ = nullptr;
};

TEST_F(SettingsPageTest, SaveStoresTheMailFolderBelowThePastedDataPath) {
    const struct {
        const char* name;
        QString typed;
        QString stored;
    } rows[] = {
        {"spaces kept as they are", "/Users/name/Library/Game Data",
         "file:///Users/name/Library/Game Data" + kSubPath},
        {"every backslash turned", "C:\\Games\\Data", "file://C:/Games/Data" + kSubPath},
        {"empty entry", "", "file://" + kSubPath},
        {"capital F", "File Data", "file://File Data" + kSubPath},
        {"blank before file", " file/data", "file:// file/data" + kSubPath},
        {"trailing line feed kept", "/data\n", "file:///data\n" + kSubPath},
        {"no-break space kept", u"/Game\u00a0Data"_s, u"file:///Game\u00a0Data"_s + kSubPath},
        {"paragraph separator kept", u"/a\u2029b"_s, u"file:///a\u2029b"_s + kSubPath},
        {"line separator kept", u"/a\u2028b"_s, u"file:///a\u2028b"_s + kSubPath},
        {"carriage return kept", "C:\\Data\r\n\r", "file://C:/Data\r\n\r" + kSubPath},
    };
    BuildPage();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);

        // One page serves all rows. After a save the entry holds a value that starts with "file",
        // which would be refused next time if Save did not empty the entry first.
        Save(row.typed);

        EXPECT_EQ(StoredMailDir(), row.stored);
        EXPECT_EQ(Entry()->exactText(), row.stored);
        // Exactly one box is expected. Taking it here also closes it, so the next row does not
        // count it again.
        EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{Updated(row.stored)});
    }
}

TEST_F(SettingsPageTest, TextStartingWithFileIsRefusedAndNothingStored) {
    // The check is on the four letters and not on a URL scheme: "files/data" is refused just like
    // a complete stored value.
    const struct {
        const char* name;
        QString typed;
    } rows[] = {
        {"a stored folder", "file:///data" + kSubPath},
        {"a relative path", "files/data"},
    };
    BuildPage();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);

        Save(row.typed);

        EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kAlreadySet});
        EXPECT_EQ(StoredMailDir(), kAbsent);
        // A refusal leaves the typed text in the entry, so the person can correct it.
        EXPECT_EQ(Entry()->exactText(), row.typed);
    }
}

TEST_F(SettingsPageTest, ASavedFolderIsShownAgainAndASecondSaveRefused) {
    BuildPage();
    Save(QStringLiteral("/games/sota"));
    const QString value = "file:///games/sota" + kSubPath;
    // Closes the box of the first save; otherwise the next call would return two boxes instead of
    // the refusal alone.
    TakeDialogs(window_);

    // The entry now shows the stored value, which starts with "file", so pressing Save again
    // without an edit runs into the refusal.
    Press("saveButton");
    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kAlreadySet});
    EXPECT_EQ(StoredMailDir(), value);

    // A new page has nothing from the old one to go by, so the text it shows comes from the
    // preferences.
    BuildPage();
    EXPECT_EQ(Entry()->exactText(), value);
}

TEST_F(SettingsPageTest, HelpShowsTheSevenSteps) {
    BuildPage();

    Press("helpButton");

    EXPECT_EQ(
        TakeDialogs(window_),
        std::vector<ShownDialog>{Information(
            QStringLiteral("Find the DiscardMail Folder"),
            QStringLiteral(
                "1) Launch the game\n2) Go to the Options Menu\n3) Click the Cog in upper Right "
                "corner\n4) Configure Data Path\n5) Copy text in the \"New:\" field\n6) Hit the "
                "\"Cancel\" button\n7) Paste the text in the \"DiscardMail Folder\" field "
                "below"))});
    // Reading the help must not write the preference.
    EXPECT_EQ(StoredMailDir(), kAbsent);
}

TEST_F(SettingsPageTest, TypedBreaksAreStoredAsTypedAndCopiedBackTheSame) {
    BuildPage();
    Entry()->setFocus();
    // keyClicks works with Latin-1 characters, which do not include the paragraph separator. A
    // bare key press with key code 0 carries such text straight to the entry. sendEvent delivers
    // it before returning, so the event can live on the stack.
    const auto typeText = [&](const QString& text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QCoreApplication::sendEvent(Entry(), &press);
    };
    QTest::keyClicks(Entry(), QStringLiteral("/a"));
    QTest::keyClick(Entry(), Qt::Key_Return);
    QTest::keyClicks(Entry(), QStringLiteral("b"));
    typeText(QString(QChar::ParagraphSeparator));
    QTest::keyClick(Entry(), Qt::Key_Return, Qt::ShiftModifier);  // a line separator
    typeText(u"c\u00a0"_s);
    // The three kinds of break stay distinct: Return gives a line feed, the typed U+2029 stays a
    // paragraph separator and Shift+Return gives U+2028. The no-break space at the end is not
    // turned into a plain space either.
    const QString stored = u"file:///a\nb\u2029\u2028c\u00a0"_s + kSubPath;

    Press("saveButton");

    EXPECT_EQ(StoredMailDir(), stored);
    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{Updated(stored)});
    // Copying has to give back the same characters, so that a value copied out of the entry equals
    // the stored one.
    Entry()->selectAll();
    Entry()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), stored);
    BuildPage();
    EXPECT_EQ(Entry()->exactText(), stored);
}

// Differs from "0 mail files found", which is the status of a mail folder that exists but holds no
// mail.
const QString kMissingFolder = u"This folder does not exist yet \u2014 check the data path"_s;

TEST_F(SettingsPageTest, ChosenFolderGoesIntoTheEntryAndOnlySaveStoresIt) {
    // The widget dialog is the one a test can drive; a desktop's own chooser takes its place.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const QString data = QString::fromStdString(home_.Path("Game Data"));
    // The folder has to be on disk before the dialog opens, as it is chosen there by name.
    ASSERT_TRUE(QDir().mkpath(data));
    BuildPage();
    auto* browse = page_->findChild<QPushButton*>(QStringLiteral("browseButton"));
    EXPECT_EQ(browse->accessibleName(), u"Browse\u2026"_s);
    window_.activateWindow();
    // Keyboard focus moves only within an active window, so the Tab check below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    ASSERT_TRUE(WaitUntil([&] { return browse->isVisible(); }));
    Entry()->setFocus();
    // Tab has to leave the entry instead of being typed into it.
    QTest::keyClick(Entry(), Qt::Key_Tab);
    EXPECT_TRUE(browse->hasFocus()) << "reached by keyboard from the entry";

    QTest::mouseClick(browse, Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    // The click has returned while the dialog is still open, which lets the test operate it. A
    // dialog run with a blocking exec() would keep the click from returning.
    ASSERT_TRUE(WaitUntil([&] {
        chooser = page_->findChild<QFileDialog*>();
        return chooser != nullptr && chooser->isVisible();
    }));
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    // The name typed below is relative, so the dialog must stand in the parent folder for "Game
    // Data" to mean the folder made above.
    chooser->setDirectory(QString::fromStdString(home_.path()));
    // This is the object name inside Qt's own widget dialog; a native chooser has no such child to
    // find.
    QTest::keyClicks(chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                     QStringLiteral("Game Data"));
    QTest::mouseClick(chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open),
                      Qt::LeftButton);

    // The entry gets the bare path. The prefix and kSubPath are added by Save.
    EXPECT_EQ(Entry()->exactText(), data);
    EXPECT_EQ(StoredMailDir(), kAbsent);
    EXPECT_TRUE(TakeDialogs(window_).empty());

    Press("saveButton");
    EXPECT_EQ(StoredMailDir(), "file://" + data + kSubPath);
}

TEST_F(SettingsPageTest, StatusCountsTheMailFilesOfTheStoredFolder) {
    const struct {
        const char* name;
        std::vector<std::string> files;  // inside the mail folder; "-" alone: no folder
        QString status;
    } rows[] = {
        {"entries the batch takes for mail",
         {"a.txt", "b.txt", ".txt", "MAIL.TXT", "notes.csv", "x.txt/m", "old/c.txt"},
         "4 mail files found"},
        {"an empty folder", {"."}, "0 mail files found"},
        {"no folder", {"-"}, kMissingFolder},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a folder of its own, data1 to data3, so files written for an earlier row
        // cannot add to the count.
        const std::string data = home_.Path("data" + std::to_string(++index));
        const QString mail = QString::fromStdString(data) + kSubPath;
        for (const std::string& file : row.files) {
            // "." makes the mail folder without a file in it, while "-" falls through both
            // branches and leaves the folder missing.
            if (file == ".") {
                ASSERT_TRUE(QDir().mkpath(mail));
            } else if (file != "-") {
                // Write takes a path relative to the temporary home, but `mail` is absolute, so
                // the home and the slash after it are cut off. With a home of "/tmp/x", 6
                // characters long, substr(7) turns "/tmp/x/data1/..." into "data1/...".
                home_.Write((mail + "/").toStdString().substr(home_.path().size() + 1) + file, "");
            }
        }
        // SetString returns a value that tests true on failure, hence ASSERT_FALSE. It has to come
        // before BuildPage, which reads the stored folder.
        ASSERT_FALSE(preferences_.SetString(kMailDirKey, "file://" + mail));

        BuildPage();

        EXPECT_EQ(AwaitFolderStatus(), row.status);
    }
}

TEST_F(SettingsPageTest, StatusFollowsEachSave) {
    BuildPage();
    // Lets queued work run first, so that an empty status means there is none and not that it is
    // still to come.
    QCoreApplication::processEvents();
    EXPECT_EQ(FolderStatus(), QString());  // nothing stored, nothing to say

    Save(QString::fromStdString(home_.Path("game")));
    EXPECT_EQ(AwaitFolderStatus(), kMissingFolder);

    home_.Write("game" + kSubPath.toStdString() + "/a.txt", "");
    home_.Write("game" + kSubPath.toStdString() + "/b.txt", "");
    // Saves the same path as before, so the stored value does not change; the status must be
    // counted again all the same.
    Save(QString::fromStdString(home_.Path("game")));
    // Waits for the exact text, because the status of the first save may still be showing and
    // AwaitFolderStatus would return that one.
    EXPECT_TRUE(WaitUntil([&] { return FolderStatus() == QStringLiteral("2 mail files found"); }))
        << FolderStatus().toStdString();
    EXPECT_EQ(page_->findChild<QLabel*>(QStringLiteral("folderStatus"))->accessibleName(),
              QStringLiteral("DiscardMail folder status"));
}

// A maximised window leaves the rows where they are, together at the top.
TEST_F(SettingsPageTest, RowsStayTogetherAtTheTopOfATallWindow) {
    BuildPage();
    // Where each row starts on the page.
    const auto tops = [&] {
        std::vector<int> tops;
        for (const char* name : {"helpButton", "mailInput", "folderStatus", "saveButton"}) {
            const auto* row = page_->findChild<QWidget*>(QString::fromLatin1(name));
            // Measured from the page's own corner, so the position of the page in the window does
            // not matter.
            tops.push_back(row->mapTo(page_, QPoint(0, 0)).y());
        }
        return tops;
    };
    QCoreApplication::processEvents();
    const std::vector<int> small = tops();
    // The window grows from 320 to 1040 in height, and those 720 pixels must all end up below the
    // rows.
    window_.resize(1920, 1040);
    QCoreApplication::processEvents();
    EXPECT_EQ(tops(), small);
}

// The lines under the entry while its text is not the stored one.
struct TypedLines {
    QString mailFolder;  // "Mail folder: ..."
    // The state of the typed text's mail folder, or the reason why Save would refuse the text.
    QString status;
    // Empty while the entry holds the stored value itself, since `status` then describes that
    // folder.
    QString stored;
    // Empty for the stored value and for a text that Save refuses, as there is nothing to save in
    // either case.
    QString unsaved;
};

bool operator==(const TypedLines& a, const TypedLines& b) {
    return a.mailFolder == b.mailFolder && a.status == b.status && a.stored == b.stored &&
           a.unsaved == b.unsaved;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TypedLines. Without it a failed comparison would print raw bytes.
void PrintTo(const TypedLines& lines, std::ostream* out) {
    *out << "{" << lines.mailFolder.toStdString() << " | " << lines.status.toStdString() << " | "
         << lines.stored.toStdString() << " | " << lines.unsaved.toStdString() << "}";
}

class SettingsPageTypingTest : public SettingsPageTest {
protected:
    TypedLines Lines() const {
        const auto* mailFolder = page_->findChild<PathLabel*>(QStringLiteral("typedMailFolder"));
        // Hidden lines become empty strings, so one comparison covers both what is shown and what
        // is not.
        return {mailFolder->isVisibleTo(page_) ? mailFolder->plainText() : QString(),
                FolderStatus(), Line("storedFolderStatus"), Line("unsavedNote")};
    }
    // The folder's state comes after a pause in typing; the other lines come at once.
    void ExpectLines(const TypedLines& expected) const {
        WaitUntil([&] { return Lines() == expected; });
        // Reads the lines again after the wait, so a timeout ends in a failure that prints both
        // sets of lines.
        EXPECT_EQ(Lines(), expected);
    }
    // Makes a data path whose mail folder holds `mails` mail files; returns the data path.
    QString MakeData(const std::string& name, int mails) const {
        for (int i = 0; i < mails; ++i) {
            home_.Write(name + kSubPath.toStdString() + "/m" + std::to_string(i) + ".txt", "");
        }
        // Needed when `mails` is 0, as no file then brings the folder into being. mkpath also
        // succeeds when the folder is already there.
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(home_.Path(name)) + kSubPath));
        return QString::fromStdString(home_.Path(name));
    }
    // Writes the same value that Save would, but without a page or a message box. Call it before
    // BuildPage.
    void Store(const QString& dataPath) {
        ASSERT_FALSE(preferences_.SetString(kMailDirKey, "file://" + dataPath + kSubPath));
    }
    void Type(const QString& text) {
        Entry()->clear();
        Entry()->setFocus();
        // Sends one key at a time, so the page sees each unfinished path on the way, unlike the
        // paste in Save. With an empty text only the clear above takes effect.
        QTest::keyClicks(Entry(), text);
    }
};

const QString kUnsaved = QStringLiteral("Not saved yet: press Save");

TEST_F(SettingsPageTypingTest, StatusFollowsTheTypedTextBesideTheStoredFolder) {
    // The counts 2 and 3 differ, so a line that shows the other folder's count is noticed.
    const QString stored = MakeData("stored", 2);
    const QString other = MakeData("other", 3);
    const QString missing = QString::fromStdString(home_.Path("missing"));
    Store(stored);
    BuildPage();
    ASSERT_EQ(AwaitFolderStatus(), QStringLiteral("2 mail files found"));
    const QString storedLine = QStringLiteral("Stored folder: 2 mail files found");

    Type(other);
    ExpectLines({"Mail folder: " + other + kSubPath, "3 mail files found", storedLine, kUnsaved});

    Type(missing);
    // Read without waiting: the old count must not stand beside a new text even for the length of
    // the typing pause.
    EXPECT_EQ(Lines().status, QString()) << "the last text's count is gone at once";
    ExpectLines({"Mail folder: " + missing + kSubPath, kMissingFolder, storedLine, kUnsaved});

    // Putting the stored value back by hand counts as no change, so only the plain status remains.
    Entry()->setExactText("file://" + stored + kSubPath);
    ExpectLines({{}, "2 mail files found", {}, {}});
    EXPECT_EQ(StoredMailDir(), "file://" + stored + kSubPath);
}

TEST_F(SettingsPageTypingTest, TextsSaveWouldStoreOrRefuseAreToldApart) {
    const QString data = MakeData("data", 1);
    const struct {
        const char* name;
        bool stored;  // a folder is stored before the text is typed
        QString typed;
        TypedLines lines;
    } rows[] = {
        {"nothing stored yet",
         false,
         data,
         {"Mail folder: " + data + kSubPath, "1 mail files found", "No folder is stored yet",
          kUnsaved}},
        {"a text Save refuses",
         true,
         "file:" + data,
         {{},
          QStringLiteral("Save takes the game's data path, not a text that begins with \"file\""),
          "Stored folder: 1 mail files found",
          {}}},
        {"an emptied entry",
         true,
         "",
         {"Mail folder: " + kSubPath, kMissingFolder, "Stored folder: 1 mail files found",
          kUnsaved}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The preferences live on from row to row, so each row sets or removes the key itself.
        // Remove must also succeed when the key was never set, as in the first row.
        if (row.stored) {
            Store(data);
        } else {
            ASSERT_FALSE(preferences_.Remove(kMailDirKey));
        }
        BuildPage();

        Type(row.typed);

        ExpectLines(row.lines);
    }
}

TEST_F(SettingsPageTest, ChosenFolderOnTheWayToTheMailFolderGivesTheDataPathAboveIt) {
    const QString data = QString::fromStdString(home_.Path("Game Data"));
    const struct {
        const char* name;
        QString chosen;
    } rows[] = {
        {"the mail folder itself", data + kSubPath},
        {"its first two parts", data + "/Portalarium/Shroud of the Avatar"},
        {"its first part", data + "/Portalarium"},
        {"the data path", data},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row saved, or the check that choosing stores nothing would
        // fail.
        ASSERT_FALSE(preferences_.Remove(kMailDirKey));
        QString asked;
        // Takes the place of the folder dialog and answers within the call, so the entry is
        // already filled when Press returns.
        BuildPage({.chooseFolder = [&](QWidget* over, const QString& start, auto chosen) {
            EXPECT_EQ(over, page_);
            asked = start;
            chosen(row.chosen);
        }});

        Press("browseButton");
        EXPECT_EQ(Entry()->exactText(), data);
        EXPECT_EQ(StoredMailDir(), kAbsent) << "only Save stores";

        Press("saveButton");
        EXPECT_EQ(StoredMailDir(), "file://" + data + kSubPath);
        TakeDialogs(window_);
    }
}

TEST_F(SettingsPageTest, ChooserStartsAtTheStoredDataPathWhenItIsThere) {
    const QString data = QString::fromStdString(home_.Path("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    QString asked;
    // Records where the chooser would start and never calls back, which is how a cancelled choice
    // looks to the page.
    const SettingsPageOptions options{
        .chooseFolder = [&](QWidget*, const QString& start, auto) { asked = start; }};
    const struct {
        const char* name;
        QString stored;
        QString start;
    } rows[] = {
        {"a data path that is there", "file://" + data + kSubPath, data},
        {"one that is not", "file://" + data + "/gone" + kSubPath, QDir::homePath()},
        {"nothing stored", {}, QDir::homePath()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(preferences_.SetString(kMailDirKey, row.stored));
        // The options are copied into each page, so one object serves all rows.
        BuildPage(options);

        Press("browseButton");

        EXPECT_EQ(asked, row.start);
    }
}

// The places of this system's table below a home of the test's own.
class SettingsPageFindingTest : public SettingsPageTest {
protected:
    // The data path `below` the fake home, with a mail folder in it.
    QString MakeGame(const std::string& below) const {
        // Call it before BuildPage, so the folder is there when the page starts to search. Writing
        // one mail file creates the folders above it.
        const std::string dataPath = fakeHome_.Path(below);
        fakeHome_.Write(below + kSubPath.toStdString() + "/m.txt", "");
        return QString::fromStdString(dataPath);
    }
    std::vector<QPushButton*> UseButtons() const {
        std::vector<QPushButton*> buttons;
        for (QPushButton* button :
             page_->findChildren<QPushButton*>(QStringLiteral("useDataPathButton"))) {
            buttons.push_back(button);
        }
        return buttons;
    }
    QString OffersTitle() const {
        return page_->findChild<QLabel*>(QStringLiteral("dataPathOffersTitle"))->text();
    }
    QStringList Offered() const {
        QStringList paths;
        for (const PathLabel* path :
             page_->findChildren<PathLabel*>(QStringLiteral("foundDataPath"))) {
            paths << path->plainText();
        }
        return paths;
    }
    bool SearchEnded() const {
        // The null test has to come first, because OffersTitle dereferences the label. No label
        // counts as ended, and so does a title that no longer starts with "Looking".
        return page_->findChild<QLabel*>(QStringLiteral("dataPathOffersTitle")) == nullptr ||
               !OffersTitle().startsWith(QStringLiteral("Looking"));
    }

    // Declared before the three variables, which take their values from its path.
    test::TempDir fakeHome_{"vendlore-fake-home"};
    // Points the search away from the real home of whoever runs the test. The two XDG variables
    // take precedence over the defaults below HOME, so they have to be set as well.
    test::ScopedEnvironment homeVariable_{"HOME", fakeHome_.path()};
    test::ScopedEnvironment config_{"XDG_CONFIG_HOME", fakeHome_.Path("xdg-config")};
    test::ScopedEnvironment data_{"XDG_DATA_HOME", fakeHome_.Path("xdg-data")};
};

TEST_F(SettingsPageFindingTest, NothingStoredOffersTheDataPathsFoundAndUseFillsTheEntry) {
    const QString config = MakeGame("xdg-config");
    const QString wine = MakeGame(".wine/drive_c/users/me/AppData/LocalLow");
    const QString proton = MakeGame(
        "xdg-data/Steam/steamapps/compatdata/2001/pfx/drive_c/users/steamuser/AppData/"
        "Roaming");
    MakeGame("deep/down/below");  // deeper than any place looks
    BuildPage();

    ASSERT_TRUE(WaitUntil([&] { return SearchEnded(); }));
    EXPECT_EQ(OffersTitle(), QStringLiteral("Found on this computer:"));
    // The order is part of the check: the configuration folder comes first, then Wine, then
    // Proton. The fourth folder made above must not appear.
    EXPECT_EQ(Offered(), (QStringList{config, wine, proton}));
    const std::vector<QPushButton*> buttons = UseButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[1]->accessibleName(), QStringLiteral("Use this data path"));
    // The name alone does not say which path the button stands for, so the description carries the
    // path for screen readers.
    EXPECT_EQ(buttons[1]->accessibleDescription(), wine);

    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(Entry()->exactText(), wine);
    EXPECT_EQ(StoredMailDir(), kAbsent) << "nothing is stored until Save";
    EXPECT_TRUE(WaitUntil([&] { return Line("unsavedNote") == kUnsaved; }));

    Press("saveButton");
    EXPECT_EQ(StoredMailDir(), "file://" + wine + kSubPath);
    // After a save the offers are still in the page but hidden, whereas a page opened with a
    // stored folder does not create them.
    EXPECT_FALSE(page_->findChild<QWidget*>(QStringLiteral("dataPathOffers"))->isVisibleTo(page_));
}

TEST_F(SettingsPageFindingTest, AHomeWithoutTheGameSaysSoAndAStoredFolderOffersNothing) {
    BuildPage();
    ASSERT_TRUE(WaitUntil([&] { return SearchEnded(); }));
    EXPECT_TRUE(OffersTitle().startsWith(
        QStringLiteral("The game's data was not found in the usual places.")))
        << OffersTitle().toStdString();
    EXPECT_TRUE(UseButtons().empty());

    MakeGame("xdg-config");
    // The stored folder does not exist and a findable one has just been made, yet nothing is
    // offered: having a stored value is what counts, not whether it leads anywhere.
    ASSERT_FALSE(preferences_.SetString(kMailDirKey, QStringLiteral("file:///elsewhere")));
    BuildPage();
    EXPECT_EQ(page_->findChild<QWidget*>(QStringLiteral("dataPathOffers")), nullptr);
}

}  // namespace
}  // namespace vendlore
