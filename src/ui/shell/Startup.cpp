#include "ui/shell/Startup.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "core/history/HistoryPath.h"
#include "core/log/LineLogger.h"
#include "platform/AppearanceSettings.h"
#include "platform/AppearanceWatcher.h"
#include "platform/Dialogs.h"
#include "platform/Preferences.h"
#include "platform/SalesHistoryService.h"
#include "platform/SingleInstance.h"
#include "platform/Theme.h"
#include "ui/FetchNews.h"
#include "ui/Metadata.h"
#include "ui/resources/DecodeImage.h"
#include "ui/shell/MainWindow.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {

void AnnounceNews(QWidget* window, const ReleaseOptions& release) {
    const QPointer<QWidget> alive(window);
    const std::optional<News> update = FetchNews(window, Check, release);
    const std::optional<News> message = update ? FetchNews(window, Message, release) : std::nullopt;
    if (!alive || !message) {
        return;  // the client is closing
    }
    if (update->update) {
        ShowInformation(window, QStringLiteral("Update Available"),
                        QStringLiteral("version ") + QString::fromStdString(update->text) +
                            QStringLiteral(" is available\nGo to the Welcome page for details"));
    }
    if (message->update) {
        ShowInformation(window, QStringLiteral("Vendlore Message"),
                        QString::fromStdString(message->text));
    }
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

int RunClient(QApplication& app, const ClientStart& start) {
    HoldDecodes();  // the emblem (icon and logo) follows the first frame
    RegisterMetadata(app);
    ApplyAppearance("", "blue");
    AppearanceWatcher appearance(AppearanceSettingsPath());
    appearance.ApplyNow();  // no usable file: the defaults above stay
    Preferences preferences(QString::fromLatin1(build::kAppId));
    // Outlives the window and its pages; ending, it stops a scan at the next mail file.
    SalesHistoryService sales(HistoryPath(build::kAppId), preferences);
    // Hook point: the end of each upload batch and a change in the mail folder scan it too.

    PageContext context = PageContext::FromBuild(preferences);
    context.release = start.release;
    context.sales = &sales;
    // Shown before the stored page is built: the window draws while that page fetches its news.
    MainWindow window(std::move(context), nullptr, false);
    ReleaseDecodesAfterFirstFrame(window);
    if (start.instance != nullptr) {
        QObject::connect(start.instance, &SingleInstance::showRequested, &window, [&window] {
            LogLine("Brought to the front by a second start");
            BringToFront(window);
        });
    }
    if (start.beforeShow) {
        start.beforeShow(window);
    }
    window.show();
    ReportDamagedPreferences(&window, preferences);
    window.selectStoredPage();
    AnnounceNews(&window, start.release);
    if (!window.isVisible()) {
        return 0;  // closed while the news was being fetched
    }
    return app.exec();
}

}  // namespace vendlore
