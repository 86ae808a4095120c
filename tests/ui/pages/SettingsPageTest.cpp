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

#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "support/TempDir.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/ShownDialogs.h"
#include "ui/widgets/ExactTextEdit.h"

namespace vendlore {
namespace {

using namespace Qt::StringLiterals;

using test::Information;
using test::ShownDialog;
using test::TakeDialogs;
using test::WaitUntil;

const QString kAbsent = QStringLiteral("(absent)");
const QString kSubPath = QStringLiteral("/Portalarium/Shroud of the Avatar/DiscardedMail");

const ShownDialog kAlreadySet =
    Information(QStringLiteral("Folder already set"),
                QStringLiteral("The folder has already been set.\nYou can paste in a new value is "
                               "you need to change it."));

ShownDialog Updated(const QString& value) {
    return Information(QStringLiteral("DiscardedMail Folder Update"), value);
}

class SettingsPageTest : public ::testing::Test {
protected:
    SettingsPageTest()
        : preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        context_.window = &window_;
        context_.preferences = &preferences_;
        new QVBoxLayout(&window_);
        window_.resize(480, 320);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    void BuildPage() {
        delete page_;
        page_ = new SettingsPage(context_);
        window_.layout()->addWidget(page_);
    }

    ExactTextEdit* Entry() const {
        return page_->findChild<ExactTextEdit*>(QStringLiteral("mailInput"));
    }
    void Press(const char* button) {
        QTest::mouseClick(page_->findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }
    // Pastes `text` into the emptied entry and presses "Save".
    void Save(const QString& text) {
        Entry()->clear();
        QGuiApplication::clipboard()->setText(text);
        Entry()->paste();
        Press("saveButton");
    }

    QString FolderStatus() const {
        return page_->findChild<QLabel*>(QStringLiteral("folderStatus"))->text();
    }
    // The status once the page has one; empty when none came.
    QString AwaitFolderStatus() const {
        WaitUntil([&] { return !FolderStatus().isEmpty(); });
        return FolderStatus();
    }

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

        Save(row.typed);

        EXPECT_EQ(StoredMailDir(), row.stored);
        EXPECT_EQ(Entry()->exactText(), row.stored);
        EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{Updated(row.stored)});
    }
}

TEST_F(SettingsPageTest, TextStartingWithFileIsRefusedAndNothingStored) {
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
        EXPECT_EQ(Entry()->exactText(), row.typed);
    }
}

TEST_F(SettingsPageTest, ASavedFolderIsShownAgainAndASecondSaveRefused) {
    BuildPage();
    Save(QStringLiteral("/games/sota"));
    const QString value = "file:///games/sota" + kSubPath;
    TakeDialogs(window_);

    Press("saveButton");
    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kAlreadySet});
    EXPECT_EQ(StoredMailDir(), value);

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
    EXPECT_EQ(StoredMailDir(), kAbsent);
}

TEST_F(SettingsPageTest, TypedBreaksAreStoredAsTypedAndCopiedBackTheSame) {
    BuildPage();
    Entry()->setFocus();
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
    const QString stored = u"file:///a\nb\u2029\u2028c\u00a0"_s + kSubPath;

    Press("saveButton");

    EXPECT_EQ(StoredMailDir(), stored);
    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{Updated(stored)});
    Entry()->selectAll();
    Entry()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), stored);
    BuildPage();
    EXPECT_EQ(Entry()->exactText(), stored);
}

const QString kMissingFolder = u"This folder does not exist yet \u2014 check the data path"_s;

TEST_F(SettingsPageTest, ChosenFolderGoesIntoTheEntryAndOnlySaveStoresIt) {
    // The widget dialog is the one a test can drive; a desktop's own chooser takes its place.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const QString data = QString::fromStdString(home_.Path("Game Data"));
    ASSERT_TRUE(QDir().mkpath(data));
    BuildPage();
    auto* browse = page_->findChild<QPushButton*>(QStringLiteral("browseButton"));
    EXPECT_EQ(browse->accessibleName(), u"Browse\u2026"_s);
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    ASSERT_TRUE(WaitUntil([&] { return browse->isVisible(); }));
    Entry()->setFocus();
    QTest::keyClick(Entry(), Qt::Key_Tab);
    EXPECT_TRUE(browse->hasFocus()) << "reached by keyboard from the entry";

    QTest::mouseClick(browse, Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        chooser = page_->findChild<QFileDialog*>();
        return chooser != nullptr && chooser->isVisible();
    }));
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    chooser->setDirectory(QString::fromStdString(home_.path()));
    QTest::keyClicks(chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                     QStringLiteral("Game Data"));
    QTest::mouseClick(chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open),
                      Qt::LeftButton);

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
        const std::string data = home_.Path("data" + std::to_string(++index));
        const QString mail = QString::fromStdString(data) + kSubPath;
        for (const std::string& file : row.files) {
            if (file == ".") {
                ASSERT_TRUE(QDir().mkpath(mail));
            } else if (file != "-") {
                home_.Write((mail + "/").toStdString().substr(home_.path().size() + 1) + file, "");
            }
        }
        ASSERT_FALSE(preferences_.SetString(kMailDirKey, "file://" + mail));

        BuildPage();

        EXPECT_EQ(AwaitFolderStatus(), row.status);
    }
}

TEST_F(SettingsPageTest, StatusFollowsEachSave) {
    BuildPage();
    QCoreApplication::processEvents();
    EXPECT_EQ(FolderStatus(), QString());  // nothing stored, nothing to say

    Save(QString::fromStdString(home_.Path("game")));
    EXPECT_EQ(AwaitFolderStatus(), kMissingFolder);

    home_.Write("game" + kSubPath.toStdString() + "/a.txt", "");
    home_.Write("game" + kSubPath.toStdString() + "/b.txt", "");
    Save(QString::fromStdString(home_.Path("game")));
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
            tops.push_back(row->mapTo(page_, QPoint(0, 0)).y());
        }
        return tops;
    };
    QCoreApplication::processEvents();
    const std::vector<int> small = tops();
    window_.resize(1920, 1040);
    QCoreApplication::processEvents();
    EXPECT_EQ(tops(), small);
}

}  // namespace
}  // namespace vendlore
