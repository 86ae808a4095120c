// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/preferences/Preferences.h"
#include "platform/system/Autostart.h"
#include "support/TempDir.h"
#include "ui/pages/ProcessPage.h"
#include "ui/pages/ShownDialogs.h"

namespace vendlore {
namespace {

using test::ShownDialog;
using test::TakeDialogs;

// Builds the process page in a real window and checks that its autostart check box and the desktop
// entry file on disk agree. The constructor fills a PageContext whose paths all lie in a temporary
// folder, BuildPage makes a page from it, and the tests then click the box or change the file
// directly. The file is the state that outlasts a page; errors are read back through TakeDialogs.
class AutostartBoxTest : public ::testing::Test {
protected:
    AutostartBoxTest()
        : preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        context_.window = &window_;
        context_.preferences = &preferences_;
        context_.autostart = {QString::fromStdString(home_.Path("config/autostart/app.desktop")),
                              QStringLiteral("vendlore"), QStringLiteral("app")};
        // The layout installs itself on the window, which then owns it; BuildPage relies on it
        // through window_.layout().
        new QVBoxLayout(&window_);
        window_.show();
    }

    void SetUp() override {
#ifdef _WIN32
        // Skipping in SetUp keeps the test body from running; the constructor has already run by
        // then.
        GTEST_SKIP() << "the desktop entry file is the free desktops' autostart; Windows' Run "
                        "value is tested in AutostartWindowsTest";
#endif
    }

    // The page built anew, as each selection of it in the navigation does; its check box.
    QCheckBox* BuildPage() {
        // The new page is built before the old one is deleted. The old check box goes with its
        // page, so callers must use the pointer returned by the latest call.
        page_ = std::make_unique<ProcessPage>(context_);
        window_.layout()->addWidget(page_.get());
        auto* box = page_->findChild<QCheckBox*>(QStringLiteral("autostartCheck"));
        // ASSERT_NE needs a function that returns void, so the failure is only recorded here.
        EXPECT_NE(box, nullptr);
        return box;
    }

    bool FileExists() const {
        return std::filesystem::exists(context_.autostart.path.toStdString());
    }

    // Must stay the first member: preferences_ is initialised from its path.
    test::TempDir home_{"vendlore-autostart-page"};
    Preferences preferences_;
    QWidget window_;
    PageContext context_;
    // Must stay after window_, so that it is destroyed first and leaves its parent. The other way
    // round, the window would delete the page and this pointer would delete it again.
    std::unique_ptr<ProcessPage> page_;
};

TEST_F(AutostartBoxTest, CheckingWritesTheFileUncheckingRemovesIt) {
    QCheckBox* box = BuildPage();
    ASSERT_FALSE(box->isChecked());
    EXPECT_EQ(box->text(), "Start with the desktop session");

    // click() emits clicked as a user's press does; setChecked() would emit only toggled.
    box->click();
    EXPECT_TRUE(FileExists());
    EXPECT_TRUE(box->isChecked());

    box->click();
    EXPECT_FALSE(FileExists());
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(TakeDialogs(window_).empty());
}

// The box shows the file as it is when the page is built, whoever made or removed it.
TEST_F(AutostartBoxTest, TheBoxShowsWhetherTheFileExistsEachTimeThePageIsBuilt) {
    EXPECT_FALSE(BuildPage()->isChecked());
    // The file is changed behind the page's back, so only a newly built page can show it.
    // std::nullopt means success.
    ASSERT_EQ(SetAutostart(context_.autostart, true), std::nullopt);
    EXPECT_TRUE(BuildPage()->isChecked());
    ASSERT_EQ(SetAutostart(context_.autostart, false), std::nullopt);
    EXPECT_FALSE(BuildPage()->isChecked());
}

TEST_F(AutostartBoxTest, AFailureIsShownAndTheBoxShowsTheTruth) {
    // A file where the autostart folder belongs: the entry cannot be written.
    home_.Write("config/autostart", "in the way");
    QCheckBox* box = BuildPage();

    box->click();

    // The second half expects exactly one dialog again, so this call must also remove the first
    // from the window.
    const std::vector<ShownDialog> shown = TakeDialogs(window_);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "errorDialog");
    EXPECT_EQ(shown[0].text,
              "Could not set Vendlore to start with the desktop session. Show the "
              "details for why, then try again.");
    EXPECT_TRUE(shown[0].details.contains(QString::fromStdString(home_.Path("config/autostart"))))
        << shown[0].details.toStdString();
    // The click had already ticked the box, so the page has to take the tick back after the
    // failure.
    EXPECT_FALSE(box->isChecked());

    // And the other way: an entry that cannot be removed stays checked.
    std::filesystem::remove(home_.Path("config/autostart"));
    // This makes app.desktop a folder with a file in it. It exists, so the box starts checked, but
    // a plain remove refuses a folder that is not empty.
    home_.Write("config/autostart/app.desktop/in-the-way", "x");
    box = BuildPage();
    ASSERT_TRUE(box->isChecked());
    box->click();
    const std::vector<ShownDialog> refused = TakeDialogs(window_);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text,
              "Could not stop Vendlore from starting with the desktop session. "
              "Show the details for why, then try again.");
    EXPECT_TRUE(refused[0].details.contains(QStringLiteral("cannot remove ")))
        << refused[0].details.toStdString();
    EXPECT_TRUE(box->isChecked());
}

}  // namespace
}  // namespace vendlore
