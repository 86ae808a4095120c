#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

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

// The folder for the lock and the socket: "$XDG_RUNTIME_DIR/vendlore" when that is set (per user,
// cleared at logout), else the folder of the log file under the user's state folder.
QString SingleInstanceFolder();

}  // namespace vendlore
