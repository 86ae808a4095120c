// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMainWindow>

#include <functional>

#include "ui/pages/Page.h"

class QDialog;
class QSplitter;

namespace vendlore {

class PageArea;
class Preferences;
class SalesHistoryService;

// The client's one main window: menu, page tree and page area. Closing it ends the program,
// appearance windows included, unless the client stays in the tray: then it hides instead.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(Preferences& preferences, ReleaseOptions release, QWidget* parent = nullptr);
    // The pages get their services from `context`; its window is set to this one. The stored
    // page is shown at once, or, with selectStoredPageNow false, when selectStoredPage() is called.
    explicit MainWindow(PageContext context, QWidget* parent = nullptr,
                        bool selectStoredPageNow = true);

    void selectStoredPage();

    PageArea* pageArea() const { return pageArea_; }

    QSize sizeHint() const override;

    // Opens a further, independent appearance window.
    QWidget* openAppearanceWindow();

    // Help menu: the About dialog (returned; it opens from the event queue), and the log
    // file's folder in the desktop's file manager.
    QDialog* showAbout();
    void openLogFolder();

    // Asked at each close: true hides the window and every window it opened (appearance
    // windows, dialogs) and emits closedToTray(); false ends the program. Unset: false.
    void setClosesToTray(std::function<bool()> closesToTray);
    // Ends the program, as closing the window without a tray does.
    void endProgram();
    // Whether the program was asked to end (closing may come before the event loop runs).
    bool ended() const { return ended_; }

signals:
    void closedToTray();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void toggleMenuBarKeyboard();
    void forwardToFocused(const char* clipboardOperation);

    PageArea* pageArea_;
    QWidget* navigation_;
    Preferences& preferences_;
    SalesHistoryService* sales_;
    QSplitter* split_;
    std::function<bool()> closesToTray_;
    bool ended_ = false;
};

}  // namespace vendlore
