#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"
#include "support/TempDir.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/ShownDialogs.h"

namespace vendlore {
namespace {

using test::Information;
using test::ShownDialog;
using test::TakeDialogs;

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

    QPlainTextEdit* Entry() const {
        return page_->findChild<QPlainTextEdit*>(QStringLiteral("mailInput"));
    }
    void Press(const char* button) {
        QTest::mouseClick(page_->findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }
    // Pastes `text` into the entry and presses "Save".
    void Save(const QString& text) {
        Entry()->setPlainText(text);
        Press("saveButton");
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
    };
    BuildPage();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);

        Save(row.typed);

        EXPECT_EQ(StoredMailDir(), row.stored);
        EXPECT_EQ(Entry()->toPlainText(), row.stored);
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
        EXPECT_EQ(Entry()->toPlainText(), row.typed);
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
    EXPECT_EQ(Entry()->toPlainText(), value);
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

}  // namespace
}  // namespace vendlore
