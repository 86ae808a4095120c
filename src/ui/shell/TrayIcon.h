#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace vendlore {

class Preferences;

// The client's icon in the desktop's system tray: the emblem, a tooltip with the state of the
// automatic upload, and a menu to open the window, upload at once or quit. It is shown while the
// desktop has a tray and automatic upload is on; while it is, closing the main window only hides
// it.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // Shows a tray notification; the default uses the icon's own balloon or the desktop's
    // notification service.
    using Notify = std::function<void(const QString& title, const QString& text)>;

    // `available`: whether the desktop has a tray (QSystemTrayIcon::isSystemTrayAvailable()).
    TrayIcon(Preferences& preferences, bool available, Notify notify = {},
             QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the client can be reached from the tray: the desktop has one and automatic upload
    // is on.
    bool isShown() const { return shown_; }
    void setAutoUpload(bool on);

    void setToolTip(const QString& text);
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

    Preferences& preferences_;
    const bool available_;
    Notify notify_;
    bool shown_ = false;
    bool hasImage_ = false;
    std::unique_ptr<QMenu> menu_;  // a menu has no parent widget here
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace vendlore
