// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMetaMethod>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/files/Folders.h"
#include "core/history/HistoryPath.h"
#include "platform/appearance/AppearanceSettings.h"
#include "platform/desktop/Browser.h"
#include "platform/desktop/Dialogs.h"
#include "platform/files/PathText.h"
#include "platform/log/LogLocation.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"
#include "ui/appearance/AppearanceEditor.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/Navigation.h"
#include "ui/shell/PageArea.h"
#include "ui/widgets/Placement.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr double kDividerAt = 0.2;

void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

namespace {

PageContext WithRelease(Preferences& preferences, ReleaseOptions release) {
    PageContext context = PageContext::FromBuild(preferences);
    context.release = std::move(release);
    return context;
}

}  // namespace

MainWindow::MainWindow(Preferences& preferences, ReleaseOptions release, QWidget* parent)
    : MainWindow(WithRelease(preferences, std::move(release)), parent) {}

MainWindow::MainWindow(PageContext context, QWidget* parent, bool selectStoredPageNow)
    : QMainWindow(parent), preferences_(*context.preferences), sales_(context.sales) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vendlore"));
    buildMenu();

    context.window = this;
    // Queued: the page that asks is replaced, and it may still be handling the click.
    context.showPage = [this](const QString& pageId) {
        QMetaObject::invokeMethod(
            this, [this, pageId] { SelectPage(navigation_, pageId); }, Qt::QueuedConnection);
    };
    pageArea_ = new PageArea(std::move(context));
    pageArea_->setObjectName(QStringLiteral("pageArea"));
    navigation_ = makeNav([this](const Page& page) { pageArea_->setPage(page); },
                          selectStoredPageNow, preferences_);

    split_ = new QSplitter(Qt::Horizontal);
    split_->setObjectName(QStringLiteral("mainSplit"));
    split_->setChildrenCollapsible(false);
    split_->addWidget(navigation_);
    split_->addWidget(pageArea_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    setCentralWidget(split_);

    resize(kWidth, kHeight);
    const int left = static_cast<int>(kWidth * kDividerAt);
    split_->setSizes({left, kWidth - left});
}

// Never taller or wider than the screen's free area, whatever the pages would like.
QSize MainWindow::sizeHint() const {
    const QScreen* shown = screen();
    const QSize wanted = QMainWindow::sizeHint();
    return shown != nullptr ? wanted.boundedTo(shown->availableGeometry().size()) : wanted;
}

void MainWindow::selectStoredPage() {
    SelectStoredPage(navigation_, preferences_);
}

void MainWindow::buildMenu() {
    // Not an item's shortcut: the items have none.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("menuBarKey"));
    connect(menuKey, &QShortcut::activated, this, &MainWindow::toggleMenuBarKeyboard);

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addSeparator();
    QAction* settings = file->addAction(QStringLiteral("Settings"));
    settings->setObjectName(QStringLiteral("settingsAction"));
    // On macOS this moves the item into the application menu.
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] { openAppearanceWindow(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    const struct {
        const char* text;
        const char* operation;
    } clipboardItems[] = {{"Cut", "cut"}, {"Copy", "copy"}, {"Paste", "paste"}};
    for (const auto& item : clipboardItems) {
        QAction* action = edit->addAction(QString::fromLatin1(item.text));
        action->setMenuRole(QAction::NoRole);
        connect(action, &QAction::triggered, this,
                [this, operation = item.operation] { forwardToFocused(operation); });
    }
    edit->addSeparator();

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    QAction* documentation = help->addAction(QStringLiteral("Documentation"));
    documentation->setMenuRole(QAction::NoRole);
    connect(documentation, &QAction::triggered, this, [] {
        const QUrl url(QString::fromUtf8(build::kDocumentationUrl), QUrl::StrictMode);
        if (url.isValid()) {
            OpenInBrowser(url);  // a failure to open is not reported
        }
    });
    QAction* logFolder = help->addAction(QStringLiteral("Open Log Folder"));
    logFolder->setObjectName(QStringLiteral("openLogFolderAction"));
    logFolder->setMenuRole(QAction::NoRole);
    connect(logFolder, &QAction::triggered, this, [this] { openLogFolder(); });
    QAction* about = help->addAction(QStringLiteral("About Vendlore"));
    about->setObjectName(QStringLiteral("aboutAction"));
    // On macOS this moves the item into the application menu.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { showAbout(); });
}

// F10 does what a lone Alt does, as on other desktops: the menu bar takes the focus with its
// first menu highlighted and the arrows walk it; again, it gives the focus back. Qt offers no
// call for that mode, so F10 plays the lone Alt (its shortcut check, then its release) that the
// menu bar watches the window for.
void MainWindow::toggleMenuBarKeyboard() {
    QKeyEvent altAlone(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &altAlone);
    QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &altReleased);
}

QDialog* MainWindow::showAbout() {
    // Without a history service (it could not start), where it would be.
    const std::string history = sales_ != nullptr ? sales_->path() : HistoryPath(build::kAppId);
    return ShowAbout(this, {.preferences = preferences_.path(),
                            .appearance = FromCorePath(AppearanceSettingsPath()),
                            .logFile = FromCorePath(LogFilePath()),
                            .salesHistory = FromCorePath(history),
                            .mailFolder = preferences_.String(kMailDirKey)});
}

// The folder is made when missing, so that the file manager has something to show.
void MainWindow::openLogFolder() {
    const std::string folder = FolderOf(LogFilePath());
    if (Status made = MakeFolders(folder)) {
        ShowError(this,
                  Error{"Could not make the log folder " + folder +
                        ". Check that the folder above it can be written, then try again."},
                  QString::fromStdString(made->text));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(FromCorePath(folder)))) {
        ShowError(this, Error{"No file manager could open the log folder " + folder +
                              ". Open it in a file manager of your choice."});
    }
}

// Clipboard items act on the main window's focused widget, whichever window is in front;
// a widget without the operation ignores it.
void MainWindow::forwardToFocused(const char* clipboardOperation) {
    QWidget* focused = focusWidget();
    if (focused == nullptr) {
        return;
    }
    const int index = focused->metaObject()->indexOfMethod(QByteArray(clipboardOperation) + "()");
    if (index >= 0) {
        focused->metaObject()->method(index).invoke(focused, Qt::DirectConnection);
    }
}

QWidget* MainWindow::openAppearanceWindow() {
    // A child window, so that closing the main window takes it along.
    auto* window = new QWidget(this, Qt::Window);
    window->setObjectName(QStringLiteral("appearanceWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Appearance"));
    auto* content = new QVBoxLayout(window);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(LoadAppearanceScreen(NewSettings(), window));  // a new state per window
    window->resize(480, 480);
    CentreOver(*window, *this);
    window->show();
    return window;
}

void MainWindow::setClosesToTray(std::function<bool()> closesToTray) {
    closesToTray_ = std::move(closesToTray);
}

void MainWindow::endProgram() {
    ended_ = true;
    QApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) {
        return;
    }
    if (!closesToTray_ || !closesToTray_()) {
        endProgram();
        return;
    }
    // Windows of their own are not hidden with their parent. Going to the tray looks like
    // closing: every window of the client goes.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible()) {
            child->close();
        }
    }
    emit closedToTray();
    // The client may now sit in the tray for days: the heap the closed windows freed goes back.
    // (Destroying the native window as well would save little more, and the window manager
    // would place the window anew when it comes back.)
    QTimer::singleShot(0, this, [] { ReturnFreedMemory(); });
}

}  // namespace vendlore
