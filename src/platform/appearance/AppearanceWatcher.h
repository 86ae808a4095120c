// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <string>

#include "core/Error.h"

namespace vendlore {

class FolderWatcher;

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
    // Applies the file at once, for start-up before the first window is shown. A file that is
    // there but cannot be applied leaves one log line saying why; a missing one leaves none.
    Status ApplyNow();

signals:
    // After each settled change: whether the file was applied.
    void reloaded(bool applied);

private:
    std::string path_;
    FolderWatcher* watcher_ = nullptr;
};

}  // namespace vendlore
