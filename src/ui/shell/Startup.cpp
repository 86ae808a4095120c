// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shell/Startup.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/history/HistoryPath.h"
#include "core/log/LineLogger.h"
#include "platform/appearance/AppearanceSettings.h"
#include "platform/appearance/AppearanceWatcher.h"
#include "platform/appearance/Theme.h"
#include "platform/desktop/Dialogs.h"
#include "platform/preferences/Preferences.h"
#include "platform/system/SingleInstance.h"
#include "services/history/SalesHistoryService.h"
#include "services/upload/AutoUploader.h"
#include "services/upload/LastUpload.h"
#include "services/upload/UploadQueue.h"
#include "ui/pages/FetchNews.h"
#include "ui/resources/DecodeImage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Metadata.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

bool Seen(const QWidget& window) {
    return window.isVisible() && !window.isMinimized();
}

// Waits, as a child of the window, for it to be shown or brought back from minimised, and then
// runs the task once from the event queue rather than inside the event that showed it.
class SeenWatcher : public QObject {
public:
    SeenWatcher(QWidget& window, std::function<void()> then)
        : QObject(&window), window_(window), then_(std::move(then)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ &&
            (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange)) {
            QTimer::singleShot(0, this, [this] { runIfSeen(); });
        }
        return false;
    }

private:
    void runIfSeen() {
        if (!then_ || !Seen(window_)) {
            return;
        }
        window_.removeEventFilter(this);
        // The task may wait in the event loop, where the window (and this) can go.
        const std::function<void()> then = std::move(then_);
        then_ = nullptr;
        deleteLater();
        then();
    }

    QWidget& window_;
    std::function<void()> then_;
};

}  // namespace

void WhenSeen(QWidget& window, std::function<void()> then) {
    if (Seen(window)) {
        then();
        return;
    }
    new SeenWatcher(window, std::move(then));  // a child of the window
}

void AnnounceNews(QWidget* window, const ReleaseOptions& release) {
    const QPointer<QWidget> alive(window);
    const std::optional<News> update = FetchNews(window, Check, release);
    const std::optional<News> message = update ? FetchNews(window, Message, release) : std::nullopt;
    if (!alive || !message) {
        return;  // the client is closing
    }
    WhenSeen(*window, [window, update = *update, message = *message] {
        if (update.update) {
            ShowInformation(
                window, QStringLiteral("Update Available"),
                QStringLiteral("version ") + QString::fromStdString(update.text) +
                    QStringLiteral(" is available\nGo to the Welcome page for details"));
        }
        if (message.update) {
            ShowInformation(window, QStringLiteral("Vendlore Message"),
                            QString::fromStdString(message.text));
        }
    });
}

void ReportDamagedPreferences(QWidget* window, const Preferences& preferences) {
    if (const std::optional<Error>& damage = preferences.damageNotice()) {
        ShowError(window, *damage);
    }
}

void BringToFront(QWidget& window) {
    // Unlike showNormal(), keeps a maximised window maximised.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    // X11 window managers may ignore the call above from a window that has no focus yet.
    if (QWindow* handle = window.windowHandle()) {
        handle->requestActivate();
    }
}

UploadBatchSetup AutoUploadSetup(const PageContext& context) {
    UploadBatchSetup setup;
    setup.preferences = context.preferences;
    setup.upload = context.upload;
    setup.pacing = context.pacing;
    setup.appId = context.appId;
    setup.machineId = context.machineId;
    setup.clientVersion = context.clientVersion;
    return setup;
}

Client::Client(Preferences& preferences, const ClientStart& start)
    : preferences_(preferences), start_(start) {
    makeParts();
    showAutoUploadInTray();
    feedSalesArchive();
    letTrayReachWindow();
}

void Client::makeParts() {
    PageContext context = PageContext::FromBuild(preferences_);
    context.release = start_.release;
    context.upload = start_.upload;
    if (start_.pageServices) {
        start_.pageServices(context);
    }
    // These outlive the window and its pages, which only point at them. Ending, the archive
    // stops a scan at the next mail file.
    sales_ = std::make_unique<SalesHistoryService>(HistoryPath(build::kAppId), preferences_);
    context.sales = sales_.get();
    uploads_ = std::make_unique<UploadQueue>();
    autoUpload_ = std::make_unique<AutoUploader>(*uploads_, preferences_, AutoUploadSetup(context),
                                                 start_.autoUploadTimings);
    lastUpload_ = std::make_unique<LastUpload>(*uploads_, autoUpload_.get());
    context.uploads = uploads_.get();
    context.autoUpload = autoUpload_.get();
    context.lastUpload = lastUpload_.get();
    tray_ = std::make_unique<TrayIcon>(
        preferences_,
        start_.trayAvailable ? start_.trayAvailable : &QSystemTrayIcon::isSystemTrayAvailable,
        start_.notify, start_.trayWatch);
    // Shown before the stored page is built: the window draws while that page fetches its news.
    window_ = std::make_unique<MainWindow>(std::move(context), nullptr, false);
}

void Client::showAutoUploadInTray() {
    TrayIcon& tray = *tray_;
    AutoUploader& autoUpload = *autoUpload_;
    tray.setAutoUpload(autoUpload.enabled());
    const auto showState = [&tray, &autoUpload] {
        tray.setToolTip(autoUpload.toolTip());
        tray.setWarning(autoUpload.troubled());
    };
    showState();
    QObject::connect(&autoUpload, &AutoUploader::enabledChanged, &tray, &TrayIcon::setAutoUpload);
    QObject::connect(&autoUpload, &AutoUploader::stateChanged, &tray, showState);
    QObject::connect(&autoUpload, &AutoUploader::failed, &tray, &TrayIcon::notifyFailure);
    QObject::connect(&tray, &TrayIcon::uploadNowRequested, &autoUpload, &AutoUploader::uploadNow);
}

void Client::feedSalesArchive() {
    // The archive reads what each batch and each change of the folder may have brought.
    SalesHistoryService& sales = *sales_;
    QObject::connect(uploads_.get(), &UploadQueue::batchFinished, &sales,
                     [&sales](const UploadBatchOutcome& outcome) {
                         if (outcome.end != UploadBatchOutcome::End::Aborted) {
                             sales.ScanStoredFolder();  // an aborted batch means the client ends
                         }
                     });
    QObject::connect(autoUpload_.get(), &AutoUploader::folderChanged, &sales,
                     &SalesHistoryService::ScanStoredFolder);
}

void Client::letTrayReachWindow() {
    MainWindow& window = *window_;
    TrayIcon& tray = *tray_;
    // The main window ends the program itself when closing it should; with the tray the client
    // runs on with no window open, and a dialog closed then must not end it.
    quitOnLastWindowClosed_ = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    window.setClosesToTray([&tray] { return tray.isShown(); });
    QObject::connect(&window, &MainWindow::closedToTray, &tray, &TrayIcon::windowClosedToTray);
    QObject::connect(&tray, &TrayIcon::openRequested, &window, [&window] { BringToFront(window); });
    QObject::connect(&tray, &TrayIcon::quitRequested, &window, &MainWindow::endProgram);
    QObject::connect(&tray, &TrayIcon::shownChanged, &window, [this, &window](bool shown) {
        if (shown && minimisedForWantOfTray_ && window.isMinimized()) {
            LogLine("The tray icon appeared: the window moves into it");
            minimisedForWantOfTray_ = false;
            window.hide();
            // As a start with the tray there leaves it: hidden, not minimised.
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            return;
        }
        if (!shown && !window.isVisible()) {
            // Nothing else would reach the client: it comes back rather than ending, which
            // could cut short an upload under way.
            LogLine("The tray icon went away: the window is shown again");
            BringToFront(window);
        }
    });
    if (start_.instance != nullptr) {
        QObject::connect(start_.instance, &SingleInstance::showRequested, &window, [&window] {
            LogLine("Brought to the front by a second start");
            BringToFront(window);
        });
    }
}

Client::~Client() {
    QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
}

void Client::Start() {
    MainWindow& window = *window_;
    if (start_.beforeShow) {
        start_.beforeShow(window);
    }
    if (!start_.background) {
        window.show();
        startUpNotices();
        return;
    }
    WhenSeen(window, [this] {
        minimisedForWantOfTray_ = false;  // the user has it now
        startUpNotices();
    });
    if (!tray_->isShown()) {
        window.showMinimized();  // no tray icon to reach it by, yet
        minimisedForWantOfTray_ = true;
    }
}

void Client::startUpNotices() {
    ReportDamagedPreferences(window_.get(), preferences_);
    window_->selectStoredPage();
    AnnounceNews(window_.get(), start_.release);
}

int RunClient(QApplication& app, const ClientStart& start) {
    if (!start.background) {
        HoldDecodes();  // the emblem (icon and logo) follows the first frame
    }
    RegisterMetadata(app);
    ApplyAppearance("", "blue");
    AppearanceWatcher appearance(AppearanceSettingsPath());
    appearance.ApplyNow();  // no usable file: the defaults above stay
    Preferences preferences(QString::fromLatin1(build::kAppId));

    Client client(preferences, start);
    if (!start.background) {
        ReleaseDecodesAfterFirstFrame(client.window());
    }
    client.Start();
    if (client.window().ended()) {
        return 0;  // closed while the news was being fetched
    }
    return app.exec();
}

}  // namespace vendlore
