#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

#include "core/Error.h"

namespace vendlore {

// Applies the shared appearance settings file to the running application: theme, primary
// colour and scale reach every open window, dialogs included, and every widget is repainted.
// A file that is missing, empty, half-written or invalid changes nothing; the reason is
// returned. GUI thread only.
Status ApplyAppearanceFile(const std::string& path);

// Watches the settings file and its folder from construction on and applies the file again
// after each change. GUI thread only.
class AppearanceWatcher : public QObject {
    Q_OBJECT

public:
    explicit AppearanceWatcher(std::string settingsPath, QObject* parent = nullptr);

    const std::string& path() const { return path_; }
    // Applies the file at once, for start-up before the first window is shown.
    Status ApplyNow() { return ApplyAppearanceFile(path_); }

signals:
    // After each settled change: whether the file was applied.
    void reloaded(bool applied);

private:
    void Watch();
    void OnSettled();

    std::string path_;
    QString file_;
    QString folder_;
    QFileSystemWatcher watcher_{this};
    QTimer settle_{this};
};

}  // namespace vendlore
