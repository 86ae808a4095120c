// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/appearance/Theme.h"
#include "platform/preferences/PreferenceKeys.h"
#include "services/history/SalesHistoryService.h"
#include "ui/UiHarness.h"
#include "ui/shell/PageArea.h"

namespace vendlore {
namespace {

using Navigation = test::UiHarness;
using test::kMessagePath;
using test::kVersionPath;

// Starts real main windows against the harness's stub service and checks that the navigation tree,
// the page title, the page area and the stored page agree. A stored or clicked choice goes in at
// one end; the title, the current row, the content widget, the preferences file and the service's
// request log are read at the other. The helpers find widgets by object name and choose rows by
// simulated click, so the tests stay outside the window's own interface. The server's request log
// grows through a test, so a test that starts several windows compares against an earlier count.
// Scale and theme are set without naming a window, which is why the tests that change them put
// them back at the end.
QTreeWidget* Tree(const MainWindow& window) {
    return window.findChild<QTreeWidget*>("navigationTree");
}

// A missing label gives a readable placeholder instead of a null dereference, so the comparison
// fails with a message that says why.
QString Title(const MainWindow& window) {
    const auto* title = window.findChild<QLabel*>("pageTitle");
    return title != nullptr ? title->text() : QStringLiteral("<no title label>");
}

// Chooses a row the way a user does: a click on it.
void ClickRow(QTreeWidget& tree, int row) {
    // An index outside the tree gives null here. The assertion then leaves this helper alone; the
    // calling test runs on and fails at its own checks.
    QTreeWidgetItem* item = tree.topLevelItem(row);
    ASSERT_NE(item, nullptr);
    // visualItemRect() answers in viewport coordinates, so the click has to go to the viewport and
    // not to the tree widget around it.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

// Each row starts a window on its own preferences file and compares what is shown, what is stored
// afterwards and what was fetched. A first start stores the page it fell back to, while an unknown
// page leaves the stored value alone and shows no content and no current row.
TEST_F(Navigation, StartsOnTheStoredPage) {
    enum class Content { None, Welcome, Other };
    struct Row {
        const char* name;
        // Empty means the key is never written, which is a different case from a stored name that
        // matches no page.
        std::optional<QString> stored;
        QString title;
        QString storedAfter;
        Content content;
        std::vector<std::string> requests;
    };
    const Row rows[] = {
        {"first start",
         std::nullopt,
         "Welcome",
         "welcome",
         Content::Welcome,
         {kMessagePath, kVersionPath}},
        {"settings stored", QStringLiteral("settings"), "Settings", "settings", Content::Other, {}},
        {"unknown page stored",
         QStringLiteral("nonsense"),
         "Component name",
         "nonsense",
         Content::None,
         {}},
    };
    // One answer serves all rows; the rows that do not open the welcome page are expected to ask
    // for nothing.
    Answer("v0.6.2", std::nullopt);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir folder("vendlore-ui-nav");
        // A new folder and file per row keep the page stored by one row from deciding where the
        // next one starts.
        Preferences preferences(
            PreferencesFile{QString::fromStdString(folder.Path("preferences.json"))});
        if (row.stored) {
            // SetString() returns an error when it fails, so an empty result is the success.
            ASSERT_FALSE(preferences.SetString(kCurrentPageKey, *row.stored).has_value());
        }
        // The server is shared by the rows. After the first row has made its two requests this is
        // 2 for the second, and the slice taken below starts behind them.
        const size_t requestsBefore = server_.Requests().size();

        MainWindow window(preferences, release_);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        EXPECT_EQ(Title(window), row.title);
        // A second Preferences object reads the file again, so the check sees what reached the
        // disk and not what the window's object holds in memory.
        const Preferences reader(PreferencesFile{preferences.path()});
        EXPECT_EQ(reader.String(kCurrentPageKey), row.storedAfter);
        QWidget* content = window.pageArea()->currentContent();
        switch (row.content) {
            case Content::None:
                EXPECT_EQ(content, nullptr);
                EXPECT_EQ(Tree(window)->currentItem(), nullptr);
                break;
            case Content::Welcome:
                ASSERT_NE(content, nullptr);
                EXPECT_EQ(content->objectName(), "welcomePage");
                break;
            case Content::Other:
                ASSERT_NE(content, nullptr);
                EXPECT_NE(content->objectName(), "welcomePage");
                break;
        }
        if (row.content != Content::None) {
            ASSERT_NE(Tree(window)->currentItem(), nullptr);
            EXPECT_EQ(Tree(window)->currentItem()->text(0), row.title);
            ASSERT_NE(content, nullptr);
            EXPECT_TRUE(content->isVisible());
        }
        const std::vector<std::string> all = RequestedPaths();
        // With two paths recorded earlier and none added, the range runs from begin + 2 to end and
        // is empty, as the settings row expects.
        EXPECT_EQ(
            std::vector<std::string>(all.begin() + static_cast<long>(requestsBefore), all.end()),
            row.requests);
    }
}

// Fixes the order of the rows as well as their names: other tests here click row 0 for Welcome and
// row 1 for Settings.
TEST_F(Navigation, TreeListsFourPagesWithoutExpanders) {
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow();
    QTreeWidget* tree = Tree(*window);
    ASSERT_NE(tree, nullptr);

    EXPECT_FALSE(tree->rootIsDecorated());
    const std::pair<QString, QString> expected[] = {{"Welcome", "welcome"},
                                                    {"Settings", "settings"},
                                                    {"Process", "process"},
                                                    {"Sales", "sales"}};
    // Has to stop the test on a mismatch, because the loop dereferences an item for every expected
    // row.
    ASSERT_EQ(tree->topLevelItemCount(), std::ssize(expected));
    for (int k = 0; k < std::ssize(expected); ++k) {
        SCOPED_TRACE(k);
        const QTreeWidgetItem* item = tree->topLevelItem(k);
        EXPECT_EQ(item->text(0), expected[k].first);
        // The item carries the name under which its page is stored, apart from the label the user
        // reads.
        EXPECT_EQ(item->data(0, Qt::UserRole).toString(), expected[k].second);
        EXPECT_EQ(item->childCount(), 0);
    }
}

TEST_F(Navigation, ChoosingTheShownPageAgainKeepsIt) {
    Answer("v0.7.0", std::nullopt);
    const auto window = ShowMainWindow();
    // QPointer turns null when the widget is destroyed, so a page that was deleted and built anew
    // cannot pass for the old one.
    const QPointer<QWidget> shown = window->pageArea()->currentContent();
    ASSERT_FALSE(shown.isNull());
    const size_t requests = server_.Requests().size();

    ClickRow(*Tree(*window), 0);
    // Deletions asked for with deleteLater() wait in the event queue. Running them now makes a
    // replaced page really disappear before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(window->pageArea()->currentContent(), shown.data());
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(server_.Requests().size(), requests) << "the welcome page asked for news again";
}

TEST_F(Navigation, ChoosingWelcomeAfterAnotherPageRebuildsIt) {
    Answer("v0.7.0", std::nullopt);
    const auto window = ShowMainWindow();
    const QPointer<QWidget> first = window->pageArea()->currentContent();
    // Both files are asked for even though the service has no message to give.
    ASSERT_EQ(RequestedPaths(), (std::vector<std::string>{kMessagePath, kVersionPath}));

    ClickRow(*Tree(*window), 1);
    EXPECT_EQ(Title(*window), "Settings");
    EXPECT_EQ(StoredPageOnDisk(), "settings");
    // The old page may be deleted by a later event, so the test lets the event loop run until the
    // pointer clears.
    EXPECT_TRUE(test::WaitUntil([&] { return first.isNull(); }))
        << "the old page was never removed";

    ClickRow(*Tree(*window), 0);
    EXPECT_EQ(Title(*window), "Welcome");
    EXPECT_EQ(StoredPageOnDisk(), "welcome");
    QWidget* rebuilt = window->pageArea()->currentContent();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->objectName(), "welcomePage");
    // The link is looked for inside the rebuilt page, so one left over from the first page would
    // not count.
    EXPECT_NE(rebuilt->findChild<QLabel*>("updateLink"), nullptr);
    // The list covers the whole test: two requests from the first welcome page, none from
    // Settings, two from the rebuilt page.
    EXPECT_EQ(RequestedPaths(),
              (std::vector<std::string>{kMessagePath, kVersionPath, kMessagePath, kVersionPath}));
}

TEST_F(Navigation, SalesPageWithoutAMailFolderLeadsToTheMailFolderPage) {
    ASSERT_FALSE(preferences_.SetString(kCurrentPageKey, QStringLiteral("sales")).has_value());
    // Declared before the window, so it is destroyed after it; the context given to the window
    // holds a plain pointer to this service.
    SalesHistoryService sales(folder_.Path("history.sqlite3"), preferences_);
    PageContext context = PageContext::FromBuild(preferences_);
    // Replaces the release settings from the build with the fixture's.
    context.release = release_;
    context.sales = &sales;
    MainWindow window(std::move(context));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(Title(window), "Sales");

    QPushButton* setFolder = nullptr;
    ASSERT_TRUE(test::WaitUntil([&] {
        // Looked up again on each poll, since the button need not exist or be visible when the
        // window first appears.
        setFolder = window.findChild<QPushButton*>("setFolderButton");
        return setFolder != nullptr && setFolder->isVisible();
    }));
    QTest::mouseClick(setFolder, Qt::LeftButton);
    EXPECT_TRUE(test::WaitUntil([&] { return Title(window) == "Settings"; }));
    EXPECT_EQ(Tree(window)->currentItem()->text(0), "Settings");
    EXPECT_EQ(StoredPageOnDisk(), "settings");
}

TEST_F(Navigation, KeepsItsRowsWholeWhenTheScaleGrows) {
    ApplyAppearance("light", "blue");
    ApplyScale(1);
    const std::unique_ptr<MainWindow> window = ShowMainWindow(QStringLiteral("settings"));
    QTreeWidget* tree = Tree(*window);
    ASSERT_NE(tree, nullptr);

    // Goes up and then back down, so shrinking is checked too, and the last pass leaves the scale
    // at 1 again.
    for (const float scale : {1.8f, 1.0f}) {
        SCOPED_TRACE(scale);
        ApplyScale(scale);
        // The template row sets the width; the tree shows it whole beside the page.
        const auto fits = [&] {
            const int needed =
                QFontMetrics(tree->font()).horizontalAdvance(QStringLiteral("Collection Widgets"));
            // The font must have reached the tree before its width means anything. The width then
            // has to exceed the text but stay below one and a half times it: for a text of 120
            // pixels, 121 to 179 pass. The visible region shows whether something clips the tree.
            return tree->font() == QApplication::font() && tree->width() > needed &&
                   tree->width() < needed * 3 / 2 &&
                   tree->visibleRegion().boundingRect().width() == tree->width();
        };
        EXPECT_TRUE(test::WaitUntil(fits)) << "width " << tree->width();
    }
    ApplyAppearance(kSystemDefaultTheme.name, "blue");
}

// The tree, reached by the Tab key, shows a frame in the primary colour on all four sides; with
// the focus elsewhere it shows none.
TEST_F(Navigation, ShowsAFocusFrameWhileItHasTheFocus) {
    ApplyAppearance("light", "blue");
    const std::unique_ptr<MainWindow> window = ShowMainWindow(QStringLiteral("settings"));
    // A widget has the keyboard focus only while its window is the active one, so the Tab presses
    // below depend on this.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTreeWidget* tree = Tree(*window);
    ASSERT_NE(tree, nullptr);
    // Read after the theme is applied, since pixels are compared with this exact colour.
    const QColor frame = tree->palette().color(QPalette::Highlight);
    // Midpoints of the viewport's four edges, just inside, below the rows.
    const auto edgesInFrameColour = [&] {
        // The points are computed from the grabbed image's own size, so they stay inside it. For
        // 200 by 400 they are (0, 300), (199, 300), (100, 399) and (100, 0).
        const QImage shown = tree->viewport()->grab().toImage();
        const int w = shown.width();
        const int h = shown.height();
        int count = 0;
        for (const QPoint point : {QPoint(0, h * 3 / 4), QPoint(w - 1, h * 3 / 4),
                                   QPoint(w / 2, h - 1), QPoint(w / 2, 0)}) {
            count += shown.pixelColor(point) == frame ? 1 : 0;
        }
        return count;
    };

    // The number of widgets before the tree in the Tab order is left open; the bound of 30 ends
    // the loop if the tree is never reached.
    for (int k = 0; k < 30 && !tree->hasFocus(); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_TRUE(tree->hasFocus());
    EXPECT_EQ(edgesInFrameColour(), 4);

    // One more Tab moves the focus on inside the same window, so the frame has to vanish because
    // of the focus and not because the window became inactive.
    QTest::keyClick(tree, Qt::Key_Tab);
    ASSERT_FALSE(tree->hasFocus());
    EXPECT_EQ(edgesInFrameColour(), 0);
    ApplyAppearance(kSystemDefaultTheme.name, "blue");
}

}  // namespace
}  // namespace vendlore
