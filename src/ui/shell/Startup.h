// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/release/ReleaseInfo.h"
#include "services/upload/AutoUploader.h"
#include "services/upload/UploadBatch.h"
#include "ui/pages/Page.h"
#include "ui/shell/TrayIcon.h"

class QApplication;
class QWidget;

namespace vendlore {

class LastUpload;
class MainWindow;
class Preferences;
class SalesHistoryService;
class SingleInstance;
class UploadQueue;

// Asks the service for a newer version and for its message, and shows a notice over the
// window for each that brings news; the message notice comes last, on top. A window hidden by
// then (closed into the tray) gets its notices when it is next shown.
void AnnounceNews(QWidget* window, const ReleaseOptions& release);

// Shows an error dialog over the window when the preferences file was found damaged at start,
// saying where it was kept; nothing otherwise.
void ReportDamagedPreferences(QWidget* window, const Preferences& preferences);

// Shows the window, hidden or minimised, as it was before, above the others and with focus.
void BringToFront(QWidget& window);

// Runs `then` once the window is first seen: shown and not minimised. At once when it is.
void WhenSeen(QWidget& window, std::function<void()> then);

// What every automatic batch uses: the pages' services, without a window.
UploadBatchSetup AutoUploadSetup(const PageContext& context);

struct ClientStart {
    ReleaseOptions release = ReleaseOptions::FromBuild();
    UploadOptions upload = UploadOptions::FromBuild();    // lets a benchmark serve the uploads
    std::function<void(QWidget& mainWindow)> beforeShow;  // lets a benchmark watch the window
    SingleInstance* instance = nullptr;   // later starts bring the main window to the front
    bool background = false;              // the window stays out of sight until asked for
    std::function<bool()> trayAvailable;  // whether the desktop has a tray; empty: as it says
    TrayWatch trayWatch;                  // when a desktop without one is asked again
    TrayIcon::Notify notify;              // tray notifications; empty: the desktop's
    std::function<void(PageContext&)> pageServices;  // lets tests set pacing, machine id, ...
    AutoUploadTimings autoUploadTimings;
};

// The running client inside an application: the main window, the tray icon and the automatic
// upload, wired together.
class Client {
public:
    Client(Preferences& preferences, const ClientStart& start);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Shows the main window and then the start-up notices. In the background the window stays
    // hidden while the tray icon can reach it, else it is shown minimised (and moves into the
    // tray should one appear before the window is first seen); the notices then wait until it
    // is first seen.
    void Start();

    MainWindow& window() { return *window_; }
    TrayIcon& tray() { return *tray_; }
    AutoUploader& autoUpload() { return *autoUpload_; }
    LastUpload& lastUpload() { return *lastUpload_; }
    SalesHistoryService& sales() { return *sales_; }

private:
    // The services, the tray icon and the main window, with the pages' context.
    void makeParts();
    void showAutoUploadInTray();
    void feedSalesArchive();
    // Closing to the tray, opening and quitting from it, a second start.
    void letTrayReachWindow();
    void startUpNotices();

    Preferences& preferences_;
    ClientStart start_;
    // In this order: each outlives those after it, which point at it.
    std::unique_ptr<SalesHistoryService> sales_;
    std::unique_ptr<UploadQueue> uploads_;
    std::unique_ptr<AutoUploader> autoUpload_;
    std::unique_ptr<LastUpload> lastUpload_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<MainWindow> window_;
    bool quitOnLastWindowClosed_ = true;   // as the application had it before
    bool minimisedForWantOfTray_ = false;  // started in the background, and not seen since
};

// The client from the application's creation on: identity, appearance (applied before the main
// window is first shown, then followed as the settings file changes), preferences, the main
// window, the tray icon and the start-up notices; then the event loop until closing the main
// window or the tray menu's Quit ends it.
int RunClient(QApplication& app, const ClientStart& start = {});

}  // namespace vendlore
