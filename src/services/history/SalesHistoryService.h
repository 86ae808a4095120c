// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/AbortSignal.h"
#include "core/Error.h"
#include "core/history/SalesHistory.h"
#include "core/history/ScanFailures.h"

namespace vendlore {

class Preferences;

// The client's one sales archive, worked on off the GUI thread: scans on one worker and queries
// on another, each with a connection of its own, so a long first scan never holds up the page.
// Nothing here waits on the GUI thread; every answer comes back as a queued call. Made once per
// client and outliving every page.
class SalesHistoryService : public QObject {
    Q_OBJECT

public:
    // `preferences` name the mail folder that ScanStoredFolder reads.
    SalesHistoryService(std::string path, Preferences& preferences, HistoryOptions options = {},
                        QObject* parent = nullptr);
    // Stops a running scan at its next file and waits for it and for the query under way.
    ~SalesHistoryService() override;

    const std::string& path() const { return path_; }
    bool scanning() const { return scanRunning_; }
    // What opening the archive found wrong (a damaged file moved aside), until it is forgotten.
    const std::optional<HistoryNotice>& notice() const { return notice_; }
    // The last scan's own failure (the folder could not be read), empty after a good scan.
    const QString& scanProblem() const { return scanProblem_; }
    // Why new mail cannot be added (the archive is read-only, e.g. "<path> is read-only:
    // Permission denied"), empty when it can. Scans are skipped meanwhile; each one first
    // looks whether the archive takes writes again.
    const QString& readOnly() const { return readOnly_; }

    // Scans the mail folder given as a file URI. One scan at a time: asked while one runs, one
    // more follows it, over the folder of the latest request.
    void RequestScan(const QString& mailFolderUri);
    // The same for the mail folder stored now; nothing when none is set. For the page opening,
    // the end of every upload batch and a change in the folder.
    void ScanStoredFolder();
    // The mail folder stored now as the archive records it (see MailFolderPath); nothing when
    // none is set or it is no file URI.
    std::optional<std::string> StoredFolder() const;

    // Runs `work` on the query worker with its connection; `done` gets the result on the GUI
    // thread unless `receiver` has gone by then.
    template <typename T>
    void Query(QObject* receiver, std::function<Result<T>(SalesHistory&)> work,
               std::function<void(Result<T>)> done) {
        runQuery([this, target = QPointer<QObject>(receiver), work = std::move(work),
                  done = std::move(done)](Result<SalesHistory*> history) {
            auto result =
                std::make_shared<Result<T>>(history ? work(**history) : Result<T>(history.error()));
            deliver([target, done, result] {
                if (target) {
                    done(std::move(*result));
                }
            });
        });
    }

    // Stops any scan, closes both connections and deletes the archive; scans asked for
    // meanwhile are dropped. `done` as for Query; `forgotten` follows on success.
    void Forget(QObject* receiver, std::function<void(Status)> done);

signals:
    void scanStarted();
    void scanProgress(qint64 done, qint64 total);
    // `changed`: receipts were added or removed, so what a page shows may be stale.
    void scanFinished(bool changed);
    void noticeChanged();
    void readOnlyChanged();
    void forgotten();

private:
    // A worker of one thread and the connection its tasks share; only its tasks touch it.
    struct Lane {
        QThreadPool pool;
        std::unique_ptr<SalesHistory> history;
    };

    void startScan();
    void scanEnded(const Result<ScanReport>& report);
    void runQuery(std::function<void(Result<SalesHistory*>)> task);
    // Opens the lane's connection when it has none; worker only.
    Result<SalesHistory*> connection(Lane& lane);
    void deliver(std::function<void()> call);
    void setReadOnly(const QString& reason);

    const std::string path_;
    Preferences& preferences_;
    const HistoryOptions options_;
    std::mutex openMutex_;  // two first opens of a damaged file must not both move it aside
    Lane scanLane_;
    Lane queryLane_;

    // GUI thread only.
    bool scanRunning_ = false;
    bool scanPending_ = false;
    bool forgetting_ = false;
    QString scanFolder_;
    QString scanProblem_;
    std::shared_ptr<AbortSignal> scanAbort_;
    std::optional<HistoryNotice> notice_;
    QString readOnly_;
    ScanFailures failures_;  // told in the log already
};

}  // namespace vendlore
