// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/desktop/OneShotTimer.h"

class QAction;
class QMenu;

namespace vendlore {

class Preferences;

// How long and how often a desktop without a tray at start is asked again: started with the
// session, the client may come up before the desktop's panel does.
struct TrayWatch {
    std::chrono::milliseconds every{2000};
    std::chrono::milliseconds during{2 * 60'000};
    OneShotTimerSource timers = MakePreciseTimer;  // tests move the time on by hand
};

// The client's icon in the desktop's system tray: the emblem, a tooltip with the state of the
// automatic upload, and a menu to open the window, upload at once or quit. It is shown while the
// desktop has a tray and automatic upload is on; while it is, closing the main window only hides
// it.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // Shows a tray notification; the default uses the icon's own balloon or the desktop's
    // notification service.
    using Notify = std::function<void(const QString& title, const QString& text,
                                      QSystemTrayIcon::MessageIcon icon)>;

    // `available`: whether the desktop has a tray now (QSystemTrayIcon::isSystemTrayAvailable);
    // while it has none, it is asked again as `watch` says.
    TrayIcon(Preferences& preferences, std::function<bool()> available, Notify notify = {},
             TrayWatch watch = {}, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the client can be reached from the tray: the desktop has one and automatic upload
    // is on.
    bool isShown() const { return shown_; }
    void setAutoUpload(bool on);

    void setToolTip(const QString& text);
    // The emblem with a warning sign while something failed, until it is set off again.
    void setWarning(bool on);
    bool warning() const { return warning_; }
    // A notification with the warning icon.
    void notifyFailure(const QString& text);
    // The main window was closed into the tray: the first time ever, a notification says that
    // the client still runs and how to end it.
    void windowClosedToTray();

    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

signals:
    void openRequested();
    void uploadNowRequested();
    void quitRequested();
    void shownChanged(bool shown);

private:
    void applyVisibility();
    void applyImage();
    void lookForTray();

    Preferences& preferences_;
    std::function<bool()> availableNow_;
    bool available_;
    bool autoUpload_ = false;
    Notify notify_;
    TrayWatch watch_;
    std::unique_ptr<OneShotTimer> lookAgain_;
    std::chrono::milliseconds lookedFor_{0};
    bool shown_ = false;
    bool hasImage_ = false;
    bool warning_ = false;
    QIcon emblem_;
    QIcon warningEmblem_;          // made at the first warning
    std::unique_ptr<QMenu> menu_;  // a menu has no parent widget here
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace vendlore
