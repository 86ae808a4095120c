// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

class QLocalServer;

namespace vendlore {

// Keeps one client per user and application identifier. A lock file in `folder` decides which
// start is first (a lock whose holder died counts as free); the first listens on a local socket
// beside it, and a later start asks it over that socket to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        First,         // this start runs; later starts reach it through showRequested
        OtherRunning,  // another start runs and was asked to come to the front
        CheckFailed,   // nothing could be decided (logged): this start runs on its own
    };

    SingleInstance(QString folder, QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Blocks for a short while at most: only before the event loop runs.
    Outcome Claim();

    QString socketPath() const;
    QString lockPath() const;

signals:
    void showRequested();

private:
    bool Listen();
    bool AskToShow();

    QString folder_;
    QString name_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

// The folder for the lock and the socket: "<runtimeFolder>/vendlore" (made when missing) when
// both are folders of ours that no one else can reach, else `fallback`, with one log line saying
// why when a runtime folder was given. Another user's folder could hold a lock and a socket
// that keep every start of ours from running.
QString SingleInstanceFolderFor(std::string_view runtimeFolder, const std::string& fallback);

// The above for $XDG_RUNTIME_DIR (per user, cleared at logout), with the log file's folder under
// the user's state folder as the fallback.
QString SingleInstanceFolder();

}  // namespace vendlore
