// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/history/SalesHistoryService.h"

#include <QElapsedTimer>

#include "core/history/MailFolders.h"
#include "core/log/LineLogger.h"
#include "platform/files/FileUris.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"

namespace vendlore {
namespace {

// Keeps work on the sales archive off this object's thread by using two single-thread lanes, one
// for scans and one for queries, each opening its own connection on first use. Workers send
// results back through deliver, so the state flags change and the signals are emitted on this
// object's thread, without locks. Scan requests made during a scan merge into one follow-up scan.
// Forget passes through both lanes in turn, closing each connection before it deletes the file.
constexpr int kProgressEveryMs = 50;

}  // namespace

SalesHistoryService::SalesHistoryService(std::string path, Preferences& preferences,
                                         HistoryOptions options, QObject* parent)
    : QObject(parent),
      path_(std::move(path)),
      preferences_(preferences),
      options_(std::move(options)) {
    // One thread per lane: a connection is used by one thread at a time, tasks run in order.
    scanLane_.pool.setMaxThreadCount(1);
    queryLane_.pool.setMaxThreadCount(1);
}

// Tasks capture `this`, so both pools must be empty before the members go; the abort keeps that
// wait short. A Forget that has not yet reached the query lane is dropped, and the file stays.
SalesHistoryService::~SalesHistoryService() {
    if (scanAbort_) {
        scanAbort_->Abort();
    }
    // Answers posted meanwhile die with this object.
    scanLane_.pool.waitForDone();
    queryLane_.pool.waitForDone();
}

// Queued even when called from this object's own thread: the call runs only once control is back
// in the event loop.
void SalesHistoryService::deliver(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

Result<SalesHistory*> SalesHistoryService::connection(Lane& lane) {
    if (lane.history) {
        return lane.history.get();
    }
    // Both lanes may open the same file at once, so opening is serialized. The check above needs
    // no lock, as a lane's connection is used only by that lane's thread.
    const std::lock_guard lock(openMutex_);
    Result<std::unique_ptr<SalesHistory>> opened = SalesHistory::Open(path_, options_);
    if (!opened) {
        return opened.error();  // tried again by the next task
    }
    lane.history = std::move(*opened);
    // Posted after every successful open, also with an empty reason, which clears a read-only
    // state reported earlier.
    deliver(
        [this, reason = QString::fromStdString(lane.history->readOnly())] { setReadOnly(reason); });
    if (const std::optional<HistoryNotice>& notice = lane.history->notice()) {
        LogLine(notice->text + (notice->reason.empty() ? "" : ": " + notice->reason));
        deliver([this, notice = *notice] {
            notice_ = notice;
            emit noticeChanged();
        });
    }
    return lane.history.get();
}

void SalesHistoryService::setReadOnly(const QString& reason) {
    if (reason == readOnly_) {
        return;
    }
    readOnly_ = reason;
    if (!reason.isEmpty()) {
        LogLine("Sales history: new mail cannot be added: " + reason.toStdString());
    }
    emit readOnlyChanged();
}

void SalesHistoryService::RequestScan(const QString& mailFolderUri) {
    if (mailFolderUri.isEmpty()) {
        return;
    }
    // The newest folder wins: if B and then C are requested while A is scanned, one more scan
    // follows, of C. While forgetting, the request is dropped, not kept for later.
    scanFolder_ = mailFolderUri;
    if (scanRunning_ || forgetting_) {
        scanPending_ = !forgetting_;
        return;
    }
    startScan();
}

void SalesHistoryService::ScanStoredFolder() {
    RequestScan(preferences_.String(kMailDirKey));
}

std::optional<std::string> SalesHistoryService::StoredFolder() const {
    const QString uri = preferences_.String(kMailDirKey);
    if (uri.isEmpty()) {
        return std::nullopt;
    }
    const Result<ParsedUri> folder = ParseUri(uri.toStdString());
    if (!folder) {
        return std::nullopt;
    }
    return MailFolderPath(folder->path);
}

void SalesHistoryService::startScan() {
    scanRunning_ = true;
    scanPending_ = false;
    // Each scan gets a new signal, shared with its task, so an earlier abort cannot stop a later
    // scan.
    scanAbort_ = std::make_shared<AbortSignal>();
    emit scanStarted();
    const Result<ParsedUri> folder = ParseUri(scanFolder_.toStdString());
    if (!folder) {
        // Answered from the event queue like a real scan, so callers see one order of events.
        deliver([this, error = folder.error()] { scanEnded(error); });
        return;
    }
    scanLane_.pool.start([this, path = folder->path, abort = scanAbort_] {
        Result<ScanReport> report = [&]() -> Result<ScanReport> {
            // A read-only archive may take writes by now (its mode was mended): open it again.
            if (scanLane_.history && !scanLane_.history->readOnly().empty()) {
                scanLane_.history.reset();
            }
            Result<SalesHistory*> history = connection(scanLane_);
            if (!history) {
                return history.error();
            }
            if (!(*history)->readOnly().empty()) {
                return ScanReport{};  // skipped: nothing can be stored; readOnly() says why
            }
            QElapsedTimer sinceProgress;
            sinceProgress.start();
            return (*history)->Scan(path, abort.get(), [&](int64_t done, int64_t total) {
                // With calls at 10, 40 and 55 ms only the last is posted, and the 50 ms count
                // restarts there. The final step is always posted, so progress reaches its total.
                if (done == total || sinceProgress.elapsed() >= kProgressEveryMs) {
                    sinceProgress.restart();
                    deliver([this, done, total] { emit scanProgress(done, total); });
                }
            });
        }();
        deliver([this, report = std::move(report)] { scanEnded(report); });
    });
}

void SalesHistoryService::scanEnded(const Result<ScanReport>& report) {
    // Cleared before scanFinished, so a directly connected slot may request a scan that starts at
    // once; startScan then clears scanPending_, and the check below does not start a second one.
    scanRunning_ = false;
    bool changed = false;
    if (report) {
        scanProblem_.clear();
        changed = report->receiptsAdded > 0 || report->receiptsRemoved > 0;
        if (const std::optional<std::string> line = failures_.LineFor(*report)) {
            LogLine(*line);
        }
    } else {
        scanProblem_ = QString::fromStdString(report.error().text);
        LogLine("Sales history: the scan failed: " + report.error().text);
    }
    emit scanFinished(changed);
    if (scanPending_ && !forgetting_) {
        startScan();
    }
}

// The task runs on the query thread and must handle a failed open. The connection is valid only
// while the task runs, since a later Forget closes it.
void SalesHistoryService::runQuery(std::function<void(Result<SalesHistory*>)> task) {
    queryLane_.pool.start([this, task = std::move(task)] { task(connection(queryLane_)); });
}

void SalesHistoryService::Forget(QObject* receiver, std::function<void(Status)> done) {
    forgetting_ = true;
    scanPending_ = false;
    if (scanAbort_) {
        scanAbort_->Abort();
    }
    // The scan worker lets go of its connection after the scan under way, then the query
    // worker after the queries before this one; only then is the file deleted.
    scanLane_.pool.start([this, target = QPointer<QObject>(receiver), done = std::move(done)] {
        scanLane_.history.reset();
        // Going through this object's thread between the lanes lets the step vanish if the object
        // is destroyed meanwhile.
        deliver([this, target, done] {
            queryLane_.pool.start([this, target, done] {
                queryLane_.history.reset();
                const Status removed = SalesHistory::Forget(path_);
                deliver([this, target, done, removed] {
                    // The aborted scan posted its end before this call, so scanRunning_ is already
                    // false and `done` may request a new scan.
                    forgetting_ = false;
                    // A Status holds an error when set, so an empty one means the file was
                    // removed; after a failure the notice and problem stay.
                    if (!removed) {
                        notice_.reset();
                        scanProblem_.clear();
                        setReadOnly({});
                    }
                    // A receiver destroyed in the meantime is not called back, but forgotten() is
                    // still emitted on success.
                    if (target) {
                        done(removed);
                    }
                    if (!removed) {
                        emit forgotten();
                    }
                });
            });
        });
    });
}

}  // namespace vendlore
