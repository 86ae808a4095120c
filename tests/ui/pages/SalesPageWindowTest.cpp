// SPDX-License-Identifier: GPL-3.0-or-later

// The Sales page inside the real main window: whole controls at every scale and window size,
// and names for a screen reader.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/appearance/Theme.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"
#include "support/TempDir.h"
#include "ui/appearance/ScalePresets.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PageArea.h"

namespace vendlore {
namespace {

using test::WaitUntil;

constexpr int kScreenHeight = 800;  // a small laptop's screen

// Two sales and a buy with long names, as a shop's mail holds them.
constexpr char kShopMail[] =
    "Your vendor Details:\n Masterwork Healing Potion of the Deep Forest x12\n Price: 1,234,567 "
    "gold\n Vendor Location: Owl's Head, Stall 12\n Sold by: Ann\n Bought by: Anonymous Buyer\n "
    "Date: 2024-05-06 10:00:00\n\n"
    "Your vendor Details:\n Rope x3\n Price: 1,200 gold\n Vendor Location: Dock\n Sold by: Ann\n "
    "Bought by: Ben\n Date: 2024-05-07 11:00:00\n\n"
    "Your vendor Details:\n Lantern x2\n Price: 500 gold\n Vendor Location: Market\n Placed by: "
    "Ann\n Bought by: Dee\n Date: 2024-05-08 12:00:00\n\n";

// What a control shows, for a failure message.
std::string Describe(const QWidget& widget, const QString& text) {
    return (widget.metaObject()->className() + QStringLiteral(" ") + widget.objectName() +
            QStringLiteral(" \"") + text + QStringLiteral("\""))
        .toStdString();
}

// Every control of `page` that shows less than its text (in width, or in height for wrapped
// text), that the page cuts off at its right edge, or that has no room for its rows.
std::vector<std::string> Squeezed(const QWidget& page) {
    std::vector<std::string> squeezed;
    // A widget fails when the caller found it too small or when it crosses the page's left or
    // right edge. QRect::right() is left plus width minus one, so on a page 800 wide a widget 100
    // wide at x 700 ends at 799 and passes, while one 101 wide ends at 800 and fails. Vertical
    // position is not tested, because a page that scrolls may hold controls below the visible
    // part.
    const auto check = [&](const QWidget& widget, const QString& text, bool short_) {
        const QRect onPage(widget.mapTo(&page, QPoint(0, 0)), widget.size());
        if (short_ || onPage.left() < 0 || onPage.right() >= page.width()) {
            squeezed.push_back(Describe(widget, text) + " at " + std::to_string(widget.width()) +
                               "x" + std::to_string(widget.height()));
        }
    };
    const auto below = [](const QWidget& widget, QSize needed) {
        return widget.width() < needed.width() || widget.height() < needed.height();
    };
    // The search is recursive, and each widget is judged by the first branch its type matches.
    // Contents of the tabs that are not current count as hidden and are skipped, so one call
    // covers just the tab now shown.
    for (const QWidget* widget : page.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&page)) {
            continue;
        }
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            check(*combo, combo->currentText(), below(*combo, combo->sizeHint()));
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            check(*button, button->text(), below(*button, button->sizeHint()));
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // A wrapped label may be narrower than its size hint and still show everything on more
            // lines, so it is judged by the height its text needs at the width it really has.
            const bool short_ = label->wordWrap()
                                    ? label->height() < label->heightForWidth(label->width())
                                    : below(*label, label->sizeHint());
            check(*label, label->text(), short_);
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                const QRect shown = tabs->tabRect(tab);
                // The ampersand marks a keyboard shortcut and is not drawn as a character, so it
                // must not add to the measured width.
                const QString text = tabs->tabText(tab).remove(QLatin1Char('&'));
                const QSize needed(tabs->fontMetrics().horizontalAdvance(text),
                                   tabs->fontMetrics().height());
                // The last condition catches tabs that have room for their text but are scrolled
                // or pushed partly out of the bar. The widget passed on is the whole bar, so the
                // size in the message is the bar's and not the tab's.
                check(*tabs, text,
                      shown.width() < needed.width() || shown.height() < needed.height() ||
                          !tabs->rect().contains(shown));
            }
        } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            if (header->orientation() != Qt::Horizontal) {
                continue;
            }
            const QAbstractItemModel* model = header->model();
            for (int column = 0; column < header->count(); ++column) {
                const QString title = model->headerData(column, Qt::Horizontal).toString();
                // Columns bypass the page edge test, since a table may scroll sideways to them;
                // what counts is that each is wide enough for its header. A hidden column has both
                // sizes at 0 and passes.
                if (header->sectionSize(column) < header->sectionSizeHint(column)) {
                    squeezed.push_back(Describe(*header, title) + " column " +
                                       std::to_string(header->sectionSize(column)) + " < " +
                                       std::to_string(header->sectionSizeHint(column)));
                }
            }
        } else if (const auto* table = qobject_cast<const QTableView*>(widget)) {
            // The division drops a partly shown row: a viewport 89 high with rows of 30 gives 2
            // and is reported, while 90 gives 3 and passes.
            const int rows =
                table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
            if (rows < 3) {
                squeezed.push_back(Describe(*table, {}) + " shows " + std::to_string(rows) +
                                   " rows");
            }
        }
    }
    return squeezed;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        joined += "\n  " + line;
    }
    return joined;
}

// Runs the real main window over a temporary home and mail directory, so that the sales come from
// kShopMail through SalesHistoryService to the page's tables. The constructor stores the
// preferences and builds the service, but no window. A test calls ApplyScale first if it needs a
// scale, then ShowWindow, and only then Page or SqueezedOnEveryTab, which both rely on window_.
// Tests that go through several scales drop the window after each one, so every scale is measured
// on a newly built window.
class SalesPageWindow : public ::testing::Test {
protected:
    SalesPageWindow()
        : preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        mail_.Write("shop.txt", kShopMail);
        // The mail directory and the start page are stored before the service and the window are
        // built from the same preferences. SetString is expected to return an empty optional.
        EXPECT_FALSE(
            preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + mail_.path()))
                .has_value());
        EXPECT_FALSE(preferences_.SetString(kCurrentPageKey, QStringLiteral("sales")).has_value());
        sales_ = std::make_unique<SalesHistoryService>(home_.Path("history.sqlite3"), preferences_);
        ApplyAppearance("light", "blue");
    }

    ~SalesPageWindow() override {
        // The window goes first because its page context holds a plain pointer to the service.
        // Scale and appearance are set without naming a window, so they would outlast this test if
        // they were not put back.
        window_.reset();
        sales_.reset();
        ApplyScale(1);
        ApplyAppearance(kSystemDefaultTheme.name, "blue");
    }

    // The main window at its first size over the Sales page, once the page shows the shop's
    // receipts and top lists.
    void ShowWindow() {
        PageContext context = PageContext::FromBuild(preferences_);
        // The context only borrows the service; sales_ keeps ownership and must outlive the
        // window.
        context.sales = sales_.get();
        window_ = std::make_unique<MainWindow>(std::move(context));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        ASSERT_NE(Page(), nullptr);
        // The tables fill some time after the window appears, so the test waits for them. The mail
        // holds three records for three different items, hence three rows in both tables.
        // Measuring earlier would judge empty tables.
        ASSERT_TRUE(WaitUntil([&] {
            auto* items = Page()->findChild<QTableView*>(QStringLiteral("topItems"));
            auto* receipts = Page()->findChild<QTableView*>(QStringLiteral("receiptsTable"));
            return receipts != nullptr && receipts->isVisible() &&
                   receipts->model()->rowCount() == 3 && items->model()->rowCount() == 3;
        }));
        Settle();
    }

    // Lets posted layout requests and resizes run until nothing changes.
    static void Settle() {
        // Handling one layout request can resize children and post further requests, so a single
        // round may leave sizes half updated. The fixed count keeps the loop finite.
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QWidget* Page() const { return window_->pageArea()->currentContent(); }

    // What Squeezed() finds on each tab of the page.
    std::vector<std::string> SqueezedOnEveryTab() {
        auto* tabs = Page()->findChild<QTabWidget*>(QStringLiteral("salesTabs"));
        std::vector<std::string> squeezed;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            // Squeezed skips hidden tabs, so each one has to be made current and laid out before
            // it is measured.
            tabs->setCurrentIndex(tab);
            Settle();
            for (const std::string& line : Squeezed(*Page())) {
                squeezed.push_back(tabs->tabText(tab).toStdString() + ": " + line);
            }
        }
        // Leaves the first tab current, so a caller that measures again starts from a known tab.
        tabs->setCurrentIndex(0);
        return squeezed;
    }

    // Members are built in this order and destroyed in reverse: preferences_ needs the path from
    // home_, and both directories must outlast the service and window that use them.
    test::TempDir home_{"vendlore-sales-window"};
    test::TempDir mail_{"vendlore-sales-window-mail"};
    Preferences preferences_;
    std::unique_ptr<SalesHistoryService> sales_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(SalesPageWindow, ControlsStayWholeAtEveryScaleInTheFirstWindow) {
    for (const ScalePreset& preset : kScalePresets) {
        SCOPED_TRACE(std::string(preset.name));
        ApplyScale(preset.scale);
        ShowWindow();
        // The message after << is evaluated only when the comparison fails, so the page is
        // measured a second time just to print the list.
        EXPECT_EQ(Squeezed(*Page()), std::vector<std::string>{}) << Joined(Squeezed(*Page()));
        EXPECT_EQ(SqueezedOnEveryTab(), std::vector<std::string>{}) << Joined(SqueezedOnEveryTab());
        // The page scrolls instead: the window fits a small screen.
        EXPECT_LE(window_->minimumSizeHint().height(), kScreenHeight);
        // A minimum above the screen height would stop the user from shrinking the window to fit,
        // whatever its current height, so hints, set minimum and actual height are all checked.
        EXPECT_LE(window_->minimumSize().height(), kScreenHeight);
        EXPECT_LE(window_->sizeHint().height(), kScreenHeight);
        EXPECT_LE(window_->height(), kScreenHeight);
        window_.reset();
    }
}

TEST_F(SalesPageWindow, MaximisedTheTreeFillsItsSideAndTheTablesTheirWidth) {
    for (const float scale : {1.0f, 1.8f}) {
        SCOPED_TRACE(scale);
        ApplyScale(scale);
        ShowWindow();
        window_->resize(1920, 1040);  // a maximised window on a large screen
        Settle();

        auto* tree = window_->findChild<QTreeWidget*>(QStringLiteral("navigationTree"));
        const QWidget* side = window_->findChild<QWidget*>(QStringLiteral("navigation"));
        // The tree's geometry is relative to its parent and the side's rect starts at 0,0, so they
        // are equal only if the tree begins in the corner and spans the full width and height.
        EXPECT_EQ(tree->geometry(), side->rect()) << "an empty strip beside the tree";
        EXPECT_EQ(SqueezedOnEveryTab(), std::vector<std::string>{}) << Joined(SqueezedOnEveryTab());
        // The columns reach the table's right edge: the item takes what the numbers leave (and
        // where all of them need more, the rest is a scroll away).
        for (const char* name : {"receiptsTable", "topItems", "topBuyers"}) {
            SCOPED_TRACE(name);
            auto* table = Page()->findChild<QTableView*>(QString::fromLatin1(name));
            auto* tabs = Page()->findChild<QTabWidget*>(QStringLiteral("salesTabs"));
            // The tables are themselves the tab pages. Each must be current before it is measured,
            // because the scroll bar of a hidden tab never counts as visible.
            tabs->setCurrentWidget(table);
            Settle();
            // This is the sum of the column widths. With a viewport 1000 wide, 900 fails as a gap,
            // 1000 passes without a scroll bar, and 1100 passes only if the scroll bar is shown.
            const int columns = table->horizontalHeader()->length();
            EXPECT_GE(columns, table->viewport()->width());
            EXPECT_EQ(columns > table->viewport()->width(),
                      table->horizontalScrollBar()->isVisible());
        }
        window_.reset();
    }
}

// Every control a user can reach, and every button, carries a name a screen reader says; the
// filter's clear button too, shown once there is text to clear.
TEST_F(SalesPageWindow, EveryReachableControlHasAnAccessibleName) {
    ShowWindow();
    // Typing makes the filter's clear button appear before the widgets are walked; without text it
    // would be skipped as hidden.
    QTest::keyClicks(Page()->findChild<QLineEdit*>(QStringLiteral("salesFilter")), "Rope");
    Settle();
    std::vector<std::string> unnamed;
    for (QWidget* widget : Page()->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(Page())) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        const QAccessible::Role role = accessible->role();
        // TabFocus is one bit of the policy, so widgets that take focus only by click do not count
        // as reachable. Buttons are checked below whatever their focus policy or enabled state.
        const bool reachable = (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled();
        const bool button = role == QAccessible::Button || role == QAccessible::PushButton;
        if ((reachable || button) && accessible->text(QAccessible::Name).isEmpty()) {
            // The parent is named too, because a button inside another control may have no object
            // name to find it by.
            unnamed.push_back(Describe(*widget, {}) + " in " +
                              Describe(*widget->parentWidget(), {}));
        }
    }
    EXPECT_EQ(unnamed, std::vector<std::string>{}) << Joined(unnamed);
}

TEST_F(SalesPageWindow, TheSummaryReadsItsFiguresToAScreenReader) {
    ShowWindow();
    auto* summary = Page()->findChild<QLabel*>(QStringLiteral("salesSummary"));
    // This has to hold first: an empty summary would be contained in any string, and the last
    // check would then pass without proving anything.
    ASSERT_TRUE(summary->text().contains(QStringLiteral("gold in all")))
        << summary->text().toStdString();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(summary);
    // The figures may be exposed as the name or as the description, so both are joined and
    // searched together.
    const QString read = accessible->text(QAccessible::Name) + QLatin1Char('\n') +
                         accessible->text(QAccessible::Description);
    EXPECT_TRUE(read.contains(summary->text())) << read.toStdString();
}

}  // namespace
}  // namespace vendlore
