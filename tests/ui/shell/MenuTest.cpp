// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <vector>

#include "core/history/HistoryPath.h"
#include "gui_support/WaitUntil.h"
#include "platform/appearance/AppearanceSettings.h"
#include "platform/log/LogLocation.h"
#include "platform/preferences/PreferenceKeys.h"
#include "services/history/SalesHistoryService.h"
#include "ui/UiHarness.h"
#include "ui/appearance/AppearanceEditor.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/PageArea.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

using Menu = test::UiHarness;
using Clipboard = test::UiHarness;
using test::MenuAction;

// Compares the whole menu bar with a table, then checks the role of each named item. The tables
// are exact: an extra item, a missing separator or a changed order fails the test.
TEST_F(Menu, BarHoldsFileEditHelpWithPlainItems) {
    struct Expected {
        QString menu;
        std::vector<QString> items;  // an empty text stands for a separator
    };
    const Expected expected[] = {
        {"File", {"", "Settings"}},
        {"Edit", {"Cut", "Copy", "Paste", ""}},
        {"Help", {"Documentation", "Open Log Folder", "About Vendlore"}},
    };
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow();

    const QList<QAction*> menus = window->menuBar()->actions();
    // Asserted rather than expected, because the loop indexes `menus` by the table's size. The
    // item count below is asserted for the same reason.
    ASSERT_EQ(static_cast<size_t>(menus.size()), std::size(expected));
    for (size_t m = 0; m < std::size(expected); ++m) {
        SCOPED_TRACE(expected[m].menu.toStdString());
        EXPECT_EQ(menus[m]->text(), expected[m].menu);
        ASSERT_NE(menus[m]->menu(), nullptr);
        const QList<QAction*> items = menus[m]->menu()->actions();
        ASSERT_EQ(static_cast<size_t>(items.size()), expected[m].items.size());
        for (size_t k = 0; k < expected[m].items.size(); ++k) {
            SCOPED_TRACE(k);
            const QAction* item = items[static_cast<qsizetype>(k)];
            // A separator's action has no text, so the empty string in the table serves both this
            // check and the next one.
            EXPECT_EQ(item->isSeparator(), expected[m].items[k].isEmpty());
            EXPECT_EQ(item->text(), expected[m].items[k]);
            // No item carries a shortcut, an icon or a check mark, and the same holds for the
            // separators.
            EXPECT_TRUE(item->shortcuts().isEmpty());
            EXPECT_TRUE(item->icon().isNull());
            EXPECT_FALSE(item->isCheckable());
        }
    }
    // On macOS these two move into the application menu; the rest stay where they are.
    const struct {
        const char* menu;
        const char* item;
        QAction::MenuRole role;
    } roles[] = {
        {"File", "Settings", QAction::PreferencesRole},
        {"Edit", "Cut", QAction::NoRole},
        {"Edit", "Copy", QAction::NoRole},
        {"Edit", "Paste", QAction::NoRole},
        {"Help", "Documentation", QAction::NoRole},
        {"Help", "Open Log Folder", QAction::NoRole},
        {"Help", "About Vendlore", QAction::AboutRole},
    };
    for (const auto& row : roles) {
        SCOPED_TRACE(row.item);
        const QAction* action = MenuAction(*window, row.menu, row.item);
        ASSERT_NE(action, nullptr);
        // The role is set on every platform, so this can be checked away from macOS too. `NoRole`
        // also keeps Qt from moving an item because of what its text says.
        EXPECT_EQ(action->menuRole(), row.role);
    }
}

// Triggers File > Settings twice; the appearance windows that opened.
QList<QWidget*> OpenSettingsTwice(const MainWindow& window) {
    QAction* settings = MenuAction(window, "File", "Settings");
    // A missing action gives an empty list, so the callers' assertion on two windows fails instead
    // of a null pointer being used.
    if (settings == nullptr) {
        return {};
    }
    settings->trigger();
    settings->trigger();
    // The windows are found as descendants of the main window, by object name. A window opened
    // without that parent would not be counted.
    return window.findChildren<QWidget*>("appearanceWindow");
}

// Two triggers must give two distinct windows, not raise the first one again. Each is a top-level
// window although it has the main window as an ancestor.
TEST_F(Menu, SettingsOpensAnotherAppearanceWindowEachTime) {
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow();
    const QList<QWidget*> opened = OpenSettingsTwice(*window);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);
    for (const QWidget* appearance : opened) {
        EXPECT_TRUE(appearance->isWindow());
        EXPECT_TRUE(appearance->isVisible());
        EXPECT_EQ(appearance->windowTitle(), "Appearance");
        EXPECT_EQ(appearance->size(), QSize(480, 480));
        const auto* editor = appearance->findChild<AppearanceEditor*>();
        ASSERT_NE(editor, nullptr) << "the window holds no appearance editor";
        // The editor fills the window from edge to edge, with no margin around it.
        EXPECT_EQ(editor->geometry(), appearance->rect());
    }
}

// Open appearance windows must not keep the event loop alive after the main window closes. The
// test runs the real loop and looks at both its exit code and the windows left afterwards.
TEST_F(Menu, ClosingTheMainWindowEndsTheClientAndClosesAppearanceWindows) {
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow();
    const QList<QWidget*> opened = OpenSettingsTwice(*window);
    ASSERT_EQ(opened.size(), 2);
    // `QPointer` turns null when its window is deleted, so the check after the loop works whether
    // closing deletes the windows or hides them.
    const QPointer<QWidget> first(opened[0]);
    const QPointer<QWidget> second(opened[1]);

    // As main() does: the application's loop runs until the client ends.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    QTimer rescue;  // only reached when closing fails to end the loop
    rescue.setSingleShot(true);
    // Exit code 1 tells this way out from a normal end, which returns 0. Without the timer a
    // failure would hang the test instead of reporting.
    QObject::connect(&rescue, &QTimer::timeout, [] { QApplication::exit(1); });
    rescue.start(20000);
    // The zero-delay close queued above runs inside this loop. Closing before `exec` would ask a
    // loop to end that had not begun.
    const int exitCode = QApplication::exec();

    EXPECT_EQ(exitCode, 0) << "closing the main window did not end the client";
    EXPECT_FALSE(window->isVisible());
    for (const QPointer<QWidget>& appearance : {first, second}) {
        EXPECT_TRUE(appearance.isNull() || !appearance->isVisible())
            << "an appearance window stayed open";
    }
}

TEST_F(Menu, AppearanceWindowOpensCentredOverTheMainWindow) {
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow();
    window->move(150, 120);
    // A window system may apply a move later than the call. The position has to be settled before
    // the other window is centred on it.
    ASSERT_TRUE(test::WaitUntil([&] { return window->pos() == QPoint(150, 120); }));

    QWidget* appearance = window->openAppearanceWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(appearance));

    // Frame geometry includes the title bar and borders. The limit is the sum of both axes, so
    // being one pixel off in each, as halving odd sizes can cause, still passes.
    const QPoint offset = appearance->frameGeometry().center() - window->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
}

// F10 does what a lone Alt does: the menu bar takes the focus with "File" highlighted and no
// menu open; the arrows walk the menus, Down opens one, Escape closes it, and the key again
// gives the focus back to where it was.
TEST_F(Menu, F10AndALoneAltWalkTheMenuBarByKeyboard) {
    Answer("v0.6.2", std::nullopt);
    for (const Qt::Key key : {Qt::Key_F10, Qt::Key_Alt}) {
        SCOPED_TRACE(key == Qt::Key_F10 ? "F10" : "Alt");
        // A new window for each key, so focus and highlight left by the first pass cannot affect
        // the second.
        const auto window = ShowMainWindow(QStringLiteral("process"));
        QApplication::setActiveWindow(window.get());
        // Key focus belongs to the active window, so `focusWidget` is reliable only after this
        // wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* before = QApplication::focusWidget();
        ASSERT_NE(before, nullptr);
        QMenuBar* bar = window->menuBar();
        // Gives an empty string when no menu is highlighted, so a failed comparison prints a value
        // instead of crashing.
        const auto highlighted = [bar] {
            return bar->activeAction() != nullptr ? bar->activeAction()->text() : QString();
        };

        // Sent to the widget that has the focus, not to the bar, as a real key press would be.
        QTest::keyClick(before, key);
        EXPECT_TRUE(bar->hasFocus());
        EXPECT_EQ(highlighted(), "File");
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

        // The walk wraps at both ends: Right from "Help" reaches "File", and Left from "File"
        // returns to "Help". That last step is why Down then opens "Help".
        const struct {
            Qt::Key arrow;
            const char* menu;
        } walk[] = {{Qt::Key_Right, "Edit"},
                    {Qt::Key_Right, "Help"},
                    {Qt::Key_Right, "File"},
                    {Qt::Key_Left, "Help"}};
        for (const auto& step : walk) {
            QTest::keyClick(bar, step.arrow);
            EXPECT_EQ(highlighted(), step.menu);
        }
        QTest::keyClick(bar, Qt::Key_Down);
        auto* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->title(), "Help");
        // Escape goes to the open popup and closes just that. The bar keeps the focus, which is
        // what lets the second press of the key be tested.
        QTest::keyClick(opened, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(bar->hasFocus());

        QTest::keyClick(bar, key);
        EXPECT_FALSE(bar->hasFocus());
        // The same widget as before, not merely some widget in the window.
        EXPECT_EQ(QApplication::focusWidget(), before);
    }
}

// A main window showing the welcome page, with an entry in its page area holding `text` and the
// keyboard focus.
class ClipboardTarget {
public:
    // The entry is shown and its window active before it takes the focus, since focus given to a
    // hidden entry or an inactive window does not take effect at once. The wait uses `EXPECT_TRUE`
    // because GoogleTest's `ASSERT` macros return and cannot be used in a constructor.
    ClipboardTarget(MainWindow& window, const QString& text)
        : edit_(new QLineEdit(text, window.pageArea())) {
        edit_->setObjectName("testEntry");
        edit_->show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit_->setFocus();
    }
    QLineEdit& edit() { return *edit_; }

private:
    // Owned by the page area through Qt's parent link, so it is valid as long as the window lives;
    // this class does not delete it.
    QLineEdit* edit_;
};

TEST_F(Clipboard, ItemsActOnTheMainWindowsFocusedEntry) {
    struct Row {
        const char* name;
        const char* item;
        bool selectAll;  // else the cursor stands at the end
        bool appearanceInFront;
        QString textAfter;
        QString clipboardAfter;
    };
    // Copy and Cut start with everything selected and must replace "old" on the clipboard. Paste
    // starts with the cursor at the end and nothing selected, so "hello" becomes "helloold" and
    // the clipboard is unchanged.
    const Row rows[] = {
        {"copy", "Copy", true, false, "hello", "hello"},
        {"cut", "Cut", true, false, "", "hello"},
        {"paste", "Paste", false, false, "helloold", "old"},
        {"copy, appearance window in front", "Copy", true, true, "hello", "hello"},
        {"paste, appearance window in front", "Paste", false, true, "helloold", "old"},
    };
    Answer("v0.6.2", std::nullopt);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto window = ShowMainWindow();
        ClipboardTarget target(*window, "hello");
        // Asks the window for its own focus widget, which it remembers while another window is
        // active. The rows with the appearance window in front rely on that.
        ASSERT_EQ(window->focusWidget(), &target.edit());
        if (row.selectAll) {
            target.edit().selectAll();
        } else {
            target.edit().end(false);
        }
        if (row.appearanceInFront) {
            QWidget* appearance = window->openAppearanceWindow();
            // Takes activation away from the main window. The menu action still has to reach the
            // main window's entry, not something in the appearance window.
            QApplication::setActiveWindow(appearance);
            ASSERT_TRUE(QTest::qWaitForWindowActive(appearance));
        }
        // Seeded in every row just before the action, so text left by an earlier row cannot pass
        // for a result.
        QApplication::clipboard()->setText("old");
        QAction* action = MenuAction(*window, "Edit", row.item);
        ASSERT_NE(action, nullptr);

        action->trigger();

        EXPECT_EQ(target.edit().text(), row.textAfter);
        EXPECT_EQ(QApplication::clipboard()->text(), row.clipboardAfter);
    }
}

TEST_F(Clipboard, ItemsDoNothingWithoutAnEntryInFocus) {
    Answer("v0.6.2", std::nullopt);
    for (const bool treeFocused : {false, true}) {
        SCOPED_TRACE(treeFocused ? "page tree in focus" : "nothing in focus");
        const auto window = ShowMainWindow();
        ClipboardTarget target(*window, "hello");
        // Selected on purpose: if an item wrongly reached the unfocused entry, Cut would empty it
        // and Copy would change the clipboard.
        target.edit().selectAll();
        if (treeFocused) {
            auto* tree = window->findChild<QTreeWidget*>("navigationTree");
            ASSERT_NE(tree, nullptr);
            tree->setFocus();
        } else {
            target.edit().clearFocus();
        }
        // Confirms the starting point, since the test would prove nothing if the entry still had
        // the focus.
        ASSERT_EQ(window->focusWidget(),
                  treeFocused ? window->findChild<QWidget*>("navigationTree") : nullptr);
        QApplication::clipboard()->setText("old");

        // All three can share one window because none may change anything. The checks after the
        // loop cover their combined effect.
        for (const char* item : {"Cut", "Copy", "Paste"}) {
            QAction* action = MenuAction(*window, "Edit", item);
            ASSERT_NE(action, nullptr);
            action->trigger();
        }

        EXPECT_EQ(target.edit().text(), "hello");
        EXPECT_EQ(QApplication::clipboard()->text(), "old");
    }
}

// Takes the URLs the client hands to the desktop, in place of the browser.
class UrlCatcher : public QObject {
    Q_OBJECT

public slots:
    // `QDesktopServices` calls this by name through the meta-object system. It therefore has to
    // stay a slot called `open`, and the class needs `Q_OBJECT` and the `.moc` include at the end.
    void open(const QUrl& url) { urls.push_back(url); }

public:
    std::vector<QUrl> urls;
};

TEST_F(Menu, DocumentationOpensTheDocumentationUrl) {
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow(QStringLiteral("process"));
    const QUrl documentation(QString::fromUtf8(build::kDocumentationUrl));
    UrlCatcher catcher;
    // Handlers are global to the process and registered by scheme. This one is in place before the
    // trigger, so no browser opens, and is removed before `catcher` goes out of scope.
    QDesktopServices::setUrlHandler(documentation.scheme(), &catcher, "open");

    MenuAction(*window, "Help", "Documentation")->trigger();

    QDesktopServices::unsetUrlHandler(documentation.scheme());
    // Comparing the whole list also catches a URL opened twice.
    EXPECT_EQ(catcher.urls, std::vector<QUrl>{documentation});
}

TEST_F(Menu, AboutShowsVersionsAndPlacesAndCopiesThemForASupportRequest) {
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow(QStringLiteral("process"));
    QApplication::clipboard()->setText("old");

    MenuAction(*window, "Help", "About Vendlore")->trigger();

    QDialog* about = nullptr;
    // Each pass looks the dialog up again, so `about` is set by the pass that succeeds and can be
    // used afterwards.
    ASSERT_TRUE(test::WaitUntil([&] {
        about = window->findChild<QDialog*>("aboutDialog");
        return about != nullptr && about->isVisible();
    })) << "no About dialog opened";
    EXPECT_EQ(about->windowTitle(), "About Vendlore");
    // Window modality blocks the main window but not the application's other windows.
    EXPECT_EQ(about->windowModality(), Qt::WindowModal);
    EXPECT_EQ(about->accessibleName(), "About Vendlore");
    const auto* label = about->findChild<QLabel*>("aboutText");
    ASSERT_NE(label, nullptr);
    // Plain text keeps a path that contains markup characters from being rendered as rich text.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    const QString text = label->text();
    const QString expectedLines[] = {
        QStringLiteral("Vendlore %1 (build %2)")
            .arg(QString::fromLatin1(build::kVersion))
            .arg(build::kBuildNumber),
        QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
        QStringLiteral("Preferences: ") + preferences_.path(),
        QStringLiteral("Appearance settings: ") +
            QFile::decodeName(AppearanceSettingsPath().c_str()),
        QStringLiteral("Log file: ") + QFile::decodeName(LogFilePath().c_str()),
        QStringLiteral("Sales history: ") + QFile::decodeName(HistoryPath(build::kAppId).c_str()),
        QStringLiteral("Mail folder: (not set)"),
    };
    for (const QString& line : expectedLines) {
        // Splitting first makes each expected string match a complete line, so a longer path with
        // the same beginning does not pass. The order of lines is not checked here.
        EXPECT_TRUE(text.split('\n').contains(line)) << line.toStdString() << "\nnot in\n"
                                                     << text.toStdString();
    }

    auto* copy = about->findChild<QPushButton*>("aboutCopyButton");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->accessibleName(), "Copy to Clipboard");
    QTest::mouseClick(copy, Qt::LeftButton);
    // The copy is the label's full text, which also shows that "old" was replaced.
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    auto* close = about->findChild<QPushButton*>("aboutCloseButton");
    ASSERT_NE(close, nullptr);
    const QPointer<QDialog> alive(about);
    QTest::mouseClick(close, Qt::LeftButton);
    // Closing must delete the dialog, not just hide it; `alive` becomes null on deletion alone.
    EXPECT_TRUE(test::WaitUntil([&] { return alive.isNull(); })) << "the dialog stayed";
}

// The sales history the client keeps and the mail folder it reads, as they are in use.
TEST_F(Menu, AboutNamesTheSalesHistoryAndTheStoredMailFolder) {
    const QString folder = QStringLiteral("file:///home/ann/Data/DiscardedMail");
    ASSERT_FALSE(preferences_.SetString(kMailDirKey, folder).has_value());
    // Uses a path of its own, so the check further down can tell the service's actual file from
    // the default history location.
    SalesHistoryService sales(folder_.Path("kept/history.sqlite3"), preferences_);
    PageContext context = PageContext::FromBuild(preferences_);
    context.release = release_;
    // The context holds a plain pointer. `sales` is declared before `window` and is therefore
    // destroyed after it.
    context.sales = &sales;
    MainWindow window(std::move(context));

    QDialog* about = window.showAbout();
    ASSERT_NE(about, nullptr);
    const QStringList lines = about->findChild<QLabel*>("aboutText")->text().split('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Sales history: ") +
                               QString::fromStdString(folder_.Path("kept/history.sqlite3"))))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Mail folder: ") + folder))
        << lines.join('\n').toStdString();
    // Destroyed while the window, the service and the preferences it was opened from still exist.
    delete about;
}

// Paths are the user's: markup and place markers in them stay as they are.
TEST(AboutText, KeepsPathsAsTheyAre) {
    // Mixes what text handling tends to alter: tags, the place markers `%6` and `%1`, and letters
    // outside ASCII. Filling a template with chained `arg` calls would replace a marker that came
    // in with an earlier path.
    const QString odd = QStringLiteral("/home/<b>Ann</b> 100%6 %1/\u00e9t\u00e9");
    const QString text = AboutText({.preferences = odd + "/p.json",
                                    .appearance = odd + "/settings.json",
                                    .logFile = odd + "/vendlore.log",
                                    .salesHistory = odd + "/history.sqlite3",
                                    .mailFolder = "file://" + odd + "/DiscardedMail"});
    const QStringList lines = text.split('\n');
    // The last five lines are compared in order; the lines above them are left out, as they do not
    // come from the paths passed in.
    EXPECT_EQ(
        lines.mid(lines.size() - 5),
        (QStringList{
            "Preferences: " + odd + "/p.json", "Appearance settings: " + odd + "/settings.json",
            "Log file: " + odd + "/vendlore.log", "Sales history: " + odd + "/history.sqlite3",
            "Mail folder: file://" + odd + "/DiscardedMail"}));
}

// Points XDG_STATE_HOME at `folder` while it lives.
class StateHome {
public:
    // The old value is read in the initializer, before the body overwrites the variable.
    explicit StateHome(const std::string& folder) : old_(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(folder));
    }
    ~StateHome() {
        // `qgetenv` gives a null array for an unset variable and an empty one for a variable set
        // to nothing. Testing for null restores each case as it was.
        if (old_.isNull()) {
            qunsetenv("XDG_STATE_HOME");
        } else {
            qputenv("XDG_STATE_HOME", old_);
        }
    }

private:
    QByteArray old_;
};

TEST_F(Menu, OpenLogFolderHandsTheFolderToTheFileManagerMakingItFirst) {
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow(QStringLiteral("process"));
    const test::TempDir state("vendlore-state");
    // Set after the window exists, so the action has to look the location up when it is triggered.
    // The temporary folder is declared first and so outlives the changed variable.
    const StateHome stateHome(state.path());
    // Nothing creates this folder in the test, nor the `vendlore` level above it, so the action
    // has to make both.
    const std::string folder = state.Path(std::string("vendlore/") + build::kAppId);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    MenuAction(*window, "Help", "Open Log Folder")->trigger();

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Handed over once, as a local file URL for the log folder itself rather than for the file
    // inside it.
    EXPECT_EQ(catcher.urls, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder))});
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty()) << "an error was shown";
}

TEST_F(Menu, OpenLogFolderThatCannotBeMadeIsShownAsAnError) {
    Answer("v0.6.2", std::nullopt);
    const auto window = ShowMainWindow(QStringLiteral("process"));
    const test::TempDir state("vendlore-state");
    // A regular file takes the name of the parent folder, so the log folder cannot be created
    // beneath it.
    state.Write("vendlore", "a file where the folder belongs");
    const StateHome stateHome(state.path());
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    MenuAction(*window, "Help", "Open Log Folder")->trigger();

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // After a failure nothing may be handed to the file manager; the error dialog is the one
    // response.
    EXPECT_TRUE(catcher.urls.empty());
    const auto* error = window->findChild<QMessageBox*>("errorDialog");
    ASSERT_NE(error, nullptr) << "no error shown";
    // The message names the full folder that was wanted and tells the user what to do.
    EXPECT_EQ(error->text(), QString::fromStdString("Could not make the log folder " +
                                                    state.Path("vendlore/") + build::kAppId +
                                                    ". Check that the folder above it can be "
                                                    "written, then try again."));
    // The details name the call, the path it failed on and the system's reason. That path is the
    // `vendlore` level, where the file stands, not the full folder from the message.
    EXPECT_EQ(error->detailedText(),
              QString::fromStdString("mkdir " + state.Path("vendlore") + ": Not a directory"));
}

}  // namespace
}  // namespace vendlore

#include "MenuTest.moc"
