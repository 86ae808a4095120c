#include "ui/shell/TrayIcon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "core/log/LineLogger.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "ui/shell/Metadata.h"

namespace vendlore {
namespace {

const QString kTitle = QStringLiteral("Vendlore");

QAction* AddAction(QMenu& menu, const char* text, const char* name) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setObjectName(QString::fromLatin1(name));
    action->setMenuRole(QAction::NoRole);
    return action;
}

}  // namespace

TrayIcon::TrayIcon(Preferences& preferences, bool available, Notify notify, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      available_(available),
      notify_(std::move(notify)),
      menu_(std::make_unique<QMenu>()),
      icon_(std::make_unique<QSystemTrayIcon>()) {
    icon_->setObjectName(QStringLiteral("trayIcon"));
    menu_->setObjectName(QStringLiteral("trayMenu"));
    connect(AddAction(*menu_, "Open Vendlore", "trayOpenAction"), &QAction::triggered, this,
            &TrayIcon::openRequested);
    connect(AddAction(*menu_, "Upload Now", "trayUploadNowAction"), &QAction::triggered, this,
            &TrayIcon::uploadNowRequested);
    menu_->addSeparator();
    connect(AddAction(*menu_, "Quit", "trayQuitAction"), &QAction::triggered, this,
            &TrayIcon::quitRequested);
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    emit openRequested();
                }
            });
    if (!notify_) {
        notify_ = [icon = icon_.get()](const QString& title, const QString& text) {
            icon->showMessage(title, text, QSystemTrayIcon::Information);
        };
    }
    // An icon without an image would be an empty square in the tray: it waits for the emblem.
    DecodeEmblemIcon(this, [this](const QIcon& emblem) {
        icon_->setIcon(emblem);
        hasImage_ = true;
        applyVisibility();
    });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setAutoUpload(bool on) {
    const bool shown = available_ && on;
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    applyVisibility();
    emit shownChanged(shown_);
}

void TrayIcon::applyVisibility() {
    icon_->setVisible(shown_ && hasImage_);
}

void TrayIcon::setToolTip(const QString& text) {
    icon_->setToolTip(text);
}

void TrayIcon::notifyFailure(const QString& text) {
    if (shown_) {
        notify_(kTitle, text);
    }
}

void TrayIcon::windowClosedToTray() {
    if (!shown_ || preferences_.Bool(kTrayNoticeShownKey, false)) {
        return;
    }
    notify_(kTitle, QStringLiteral("Vendlore is still running and uploads new mail. Choose Quit "
                                   "in its tray menu to end it."));
    if (Status stored = preferences_.SetBool(kTrayNoticeShownKey, true)) {
        LogLine(stored->text);  // the notice comes again at the next close
    }
}

}  // namespace vendlore
