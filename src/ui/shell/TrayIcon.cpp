// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shell/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QSystemTrayIcon>

#include <utility>

#include "core/log/LineLogger.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "ui/shell/Metadata.h"

namespace vendlore {
namespace {

// Keeps a system tray icon in step with three facts: the desktop has a tray, automatic upload is
// on, and the emblem has been decoded. The first two together make shown_, which shownChanged
// reports and on which the notifications depend; the third only holds back the real icon. Clicks
// and menu choices leave as signals, so the owner decides what they do. When there is no tray at
// construction, a one-shot timer asks again until one appears or the watch runs out.
const QString kTitle = QStringLiteral("Vendlore");

QAction* AddAction(QMenu& menu, const char* text, const char* name) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setObjectName(QString::fromLatin1(name));
    // Without this Qt may move an action into the macOS application menu because of its text, as
    // it does with "Quit".
    action->setMenuRole(QAction::NoRole);
    return action;
}

// The emblem with the style's warning sign over its lower right quarter, big enough to be
// seen at the tray's 16 to 24 pixels.
QIcon WithWarningSign(const QIcon& emblem) {
    constexpr int kSize = 256;
    QPixmap pixmap = emblem.pixmap(kSize, kSize);
    QPainter painter(&pixmap);
    const QIcon sign = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Measured from the pixmap, as QIcon may return one smaller than asked for. A 256 pixel square
    // gets a 160 pixel sign, drawn from 96, 96.
    const int badge = pixmap.width() * 5 / 8;
    painter.drawPixmap(pixmap.width() - badge, pixmap.height() - badge,
                       sign.pixmap(badge, badge)
                           .scaled(badge, badge, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// `available` is called during construction and so must not be empty. The icon starts hidden,
// since autoUpload_ is false until setAutoUpload() is called.
TrayIcon::TrayIcon(Preferences& preferences, std::function<bool()> available, Notify notify,
                   TrayWatch watch, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      availableNow_(std::move(available)),
      available_(availableNow_()),
      notify_(std::move(notify)),
      watch_(std::move(watch)),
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
                // The other reasons, such as the right click that opens the menu, must not bring
                // up the window as well.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    emit openRequested();
                }
            });
    if (!notify_) {
        notify_ = [icon = icon_.get()](const QString& title, const QString& text,
                                       QSystemTrayIcon::MessageIcon kind) {
            icon->showMessage(title, text, kind);
        };
    }
    // An icon without an image would be an empty square in the tray: it waits for the emblem.
    DecodeEmblemIcon(this, [this](const QIcon& emblem) {
        // The image is set before the icon may become visible. A warning or a setAutoUpload() that
        // came earlier was only remembered, and takes effect here.
        emblem_ = emblem;
        hasImage_ = true;
        applyImage();
        applyVisibility();
    });
    if (!available_) {
        lookAgain_ = watch_.timers();
        lookAgain_->OnFired([this] { lookForTray(); });
        lookAgain_->Start(watch_.every);
    }
}

void TrayIcon::lookForTray() {
    // Adds up the planned waits, not measured time. With the defaults of 2 s and 120 s, the 60th
    // failed look reaches the limit and starts no further timer.
    lookedFor_ += watch_.every;
    if (!availableNow_()) {
        if (lookedFor_ < watch_.during) {
            lookAgain_->Start(watch_.every);
        }
        return;
    }
    LogLine("The desktop has a system tray now");
    available_ = true;
    // The setting is unchanged, but with available_ now true this shows the icon and emits
    // shownChanged if automatic upload is on.
    setAutoUpload(autoUpload_);
}

// Defined here because the header only declares QMenu, and unique_ptr needs the full type to
// delete it.
TrayIcon::~TrayIcon() = default;

void TrayIcon::setAutoUpload(bool on) {
    autoUpload_ = on;
    const bool shown = available_ && on;
    if (shown == shown_) {
        return;
    }
    // Stored before the signal, so that a slot asking isShown() gets the new state.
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

void TrayIcon::setWarning(bool on) {
    warning_ = on;
    applyImage();
}

void TrayIcon::applyImage() {
    if (!hasImage_) {
        return;
    }
    // Most runs never see a failure: the warning's image is made only for the first one.
    if (warning_ && warningEmblem_.isNull()) {
        warningEmblem_ = WithWarningSign(emblem_);
    }
    icon_->setIcon(warning_ ? warningEmblem_ : emblem_);
}

void TrayIcon::notifyFailure(const QString& text) {
    // A failure while the icon is not shown is dropped, not kept for later.
    if (shown_) {
        notify_(kTitle, text, QSystemTrayIcon::Warning);
    }
}

void TrayIcon::windowClosedToTray() {
    if (!shown_ || preferences_.Bool(kTrayNoticeShownKey, false)) {
        return;
    }
    notify_(kTitle,
            QStringLiteral("Vendlore is still running and uploads new mail. Choose Quit "
                           "in its tray menu to end it."),
            QSystemTrayIcon::Information);
    if (Status stored = preferences_.SetBool(kTrayNoticeShownKey, true)) {
        LogLine(stored->text);  // the notice comes again at the next close
    }
}

}  // namespace vendlore
