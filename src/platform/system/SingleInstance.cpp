// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/SingleInstance.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "core/files/Folders.h"
#include "core/files/UserFolders.h"
#include "core/log/LineLogger.h"
#include "platform/files/PathText.h"
#include "platform/log/LogLocation.h"
#include "platform/system/SystemFolders.h"

namespace vendlore {
namespace {

const QByteArray kShow = "show\n";
const QByteArray kShown = "shown\n";
constexpr int kAnswerMs = 3000;
// The first start may hold the lock and not listen yet.
constexpr int kConnectMs = 3000;

}  // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent),
      folder_(std::move(folder)),
      name_(std::move(name)),
      lock_(folder_ + QStringLiteral("/") + name_ + QStringLiteral(".lock")) {
    // Only a dead holder makes a lock stale: a client runs for days.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const {
    return folder_ + QStringLiteral("/") + name_ + QStringLiteral(".socket");
}

QString SingleInstance::lockPath() const {
    return lock_.fileName();
}

SingleInstance::Outcome SingleInstance::Claim() {
    // Private: no other user may reach the socket or put one of their own in its place.
    const std::string folder = folder_.toStdString();
    if (Status error = MakeFolders(folder)) {
        LogLine("Single instance check skipped:", error->text);
        return Outcome::CheckFailed;
    }
    // A folder others could write to may hold their lock, which never goes stale, and their
    // socket; one they could only read is ours to close.
    if (Status error = CheckPrivateFolder(folder, OthersMay::Read)) {
        LogLine("Single instance check skipped:", error->text);
        return Outcome::CheckFailed;
    }
    if (Status error = MakePrivate(folder)) {
        LogLine("Single instance check skipped:", error->text);
        return Outcome::CheckFailed;
    }
    if (lock_.tryLock(0)) {
        if (!Listen()) {
            return Outcome::CheckFailed;
        }
        return Outcome::First;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        LogLine("Single instance check skipped: cannot create", lockPath().toStdString());
        return Outcome::CheckFailed;
    }
    if (!AskToShow()) {
        LogLine("Single instance check skipped: the running client does not answer");
        return Outcome::CheckFailed;
    }
    return Outcome::OtherRunning;
}

bool SingleInstance::Listen() {
    // We hold the lock: a socket file left here belongs to a client that ended without removing it.
    QLocalServer::removeServer(socketPath());
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        LogLine("Single instance check skipped:", server_->errorString().toStdString());
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) {
                    return;
                }
                if (peer->readLine() == kShow) {
                    emit showRequested();
                    peer->write(kShown);
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::AskToShow() {
    QLocalSocket socket;
    const QDeadlineTimer connectBy(kConnectMs);
    for (;;) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(kConnectMs)) {
            break;
        }
        if (connectBy.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    socket.write(kShow);
    if (!socket.waitForBytesWritten(kAnswerMs)) {
        return false;
    }
    const QDeadlineTimer answerBy(kAnswerMs);
    while (!socket.canReadLine()) {
        if (answerBy.hasExpired() || !socket.waitForReadyRead(answerBy.remainingTime())) {
            return false;
        }
    }
    return socket.readLine() == kShown;
}

QString SingleInstanceFolderFor(std::string_view runtimeFolder, const std::string& fallback) {
    const auto named = [](const std::string& path) { return FromCorePath(path); };
    // As the XDG rules read it: an absolute value or none.
    const std::string runtime = XdgBaseFolder({}, runtimeFolder, {});
    if (runtime.empty()) {
        return named(fallback);
    }
    const std::string ours = runtime + "/vendlore";
    Status unusable = CheckPrivateFolder(runtime);
    if (!unusable) {
        unusable = MakeFolders(ours);
    }
    if (!unusable) {
        unusable = CheckPrivateFolder(ours);
    }
    if (!unusable) {
        return named(ours);
    }
    LogLine("Single instance:", unusable->text + "; using", fallback);
    return named(fallback);
}

QString SingleInstanceFolder() {
    return SingleInstanceFolderFor(RuntimeFolder(), FolderOf(LogFilePath()));
}

}  // namespace vendlore
