// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "support/TempDir.h"
#include "ui/pages/ProcessPage.h"
#include "ui/widgets/LinkLabel.h"

namespace vendlore {
namespace {

// The upload page's line that leads to the mail folder page while no folder is stored.
class ProcessPageNoFolderTest : public ::testing::Test {
protected:
    // Just the window, the store and the page switch are filled in, as the test starts no upload.
    // No folder is stored yet.
    ProcessPageNoFolderTest()
        : preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        context_.window = &window_;
        context_.preferences = &preferences_;
        // Requests to switch pages are recorded here instead of being carried out.
        context_.showPage = [this](const QString& id) { shownPages_ << id; };
        new QVBoxLayout(&window_);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // The page is built anew to pick up a changed folder. Deleting the old one also takes it out
    // of the layout; on the first call page_ is null and the delete does nothing.
    void BuildPage() {
        delete page_;
        page_ = new ProcessPage(context_);
        window_.layout()->addWidget(page_);
    }

    test::TempDir home_{"vendlore-no-folder"};
    Preferences preferences_;
    // Owns the page through its layout, and is declared after preferences_ so that the page goes
    // before the store it uses.
    QWidget window_;
    PageContext context_;
    ProcessPage* page_ = nullptr;
    QStringList shownPages_;
};

TEST_F(ProcessPageNoFolderTest, NothingStoredSaysSoWithALinkToTheMailFolderPageUntilStored) {
    BuildPage();
    const auto* text = page_->findChild<QLabel*>(QStringLiteral("noFolderText"));
    auto* link = page_->findChild<LinkLabel*>(QStringLiteral("setFolderLink"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("The DiscardMail folder is not set yet."));
    EXPECT_EQ(link->text(), QStringLiteral("Set the Mail Folder\u2026"));
    // Asked relative to the page, because a page added to a window already on screen is itself
    // shown later, when events run.
    EXPECT_TRUE(link->isVisibleTo(page_));

    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(shownPages_, QStringList{QStringLiteral("settings")});
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Return);
    // The second entry comes from the Return key, so the link works without a mouse.
    EXPECT_EQ(shownPages_, (QStringList{QStringLiteral("settings"), QStringLiteral("settings")}));

    // This folder does not exist on disk; a stored value is enough to remove the line.
    ASSERT_FALSE(preferences_.SetString(kMailDirKey, QStringLiteral("file:///games/mail")));
    BuildPage();
    EXPECT_EQ(page_->findChild<QWidget*>(QStringLiteral("noFolderLine")), nullptr);
}

}  // namespace
}  // namespace vendlore
