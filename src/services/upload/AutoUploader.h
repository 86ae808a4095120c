// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/OneShotTimer.h"
#include "platform/files/FolderWatcher.h"
#include "services/upload/AutoUploadStatus.h"
#include "services/upload/MailWriters.h"
#include "services/upload/ServiceWait.h"
#include "services/upload/UploadBatch.h"
#include "services/upload/UploadTexts.h"

namespace vendlore {

class Preferences;
class UploadQueue;

struct AutoUploadTimings {
    // How long the folder must stay quiet after a change before a batch runs: the game writes
    // a burst of mails at once, and a mail may be written in several steps.
    std::chrono::milliseconds quiet{10'000};
    // After a failure (or while the folder cannot be watched), the next try at the latest.
    std::chrono::milliseconds retry{15 * 60'000};
    // How the folder is watched: among others, how often its listing is read where the system
    // refuses a watch.
    FolderWatcherOptions watch{};
    // How long a mail written to and not closed since keeps the batch waiting after its last
    // write: a writer that never closes its file must not stop automatic upload for good.
    std::chrono::milliseconds unclosed{5 * 60'000};
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Makes the quiet, retry and service-wait timers; tests move their time on by hand. A
    // writer's silence is measured by watch.now, the clock its writes are stamped with.
    OneShotTimerSource timers = MakePreciseTimer;
};

// Uploads new mail on its own while the preference AutoUpload is on: watches the stored mail
// folder, and once a change of a ".txt" entry has been followed by a quiet period, asks the
// upload queue for one batch. A mail its writer has not closed yet keeps it waiting (up to
// `unclosed` after its last write), and when the service answered 429 or 503 with Retry-After,
// no automatic batch starts before that time (24 hours at most). An automatic batch holds no
// window, never opens a dialog and stores each file in the ledger as soon as the service took
// it; a failure goes to statusLine(), toolTip(), the log and failed() until a batch of either
// kind succeeds. GUI thread only.
//
// Turned on (at start or later), pointed at another folder, or finding its folder made again,
// it also runs one batch after the quiet period, for mail that arrived while nobody watched.
class AutoUploader : public QObject {
    Q_OBJECT

public:
    // Every automatic batch is made from `batch`, with no window and the CSV choice read from
    // the preferences when it starts. Starts watching at once when the preference is on.
    AutoUploader(UploadQueue& queue, Preferences& preferences, UploadBatchSetup batch,
                 AutoUploadTimings timings = {}, QObject* parent = nullptr);
    ~AutoUploader() override;

    bool enabled() const { return enabled_; }
    // Stores the preference and starts or stops watching. Turning it off drops a batch that
    // waits for its turn; one already under way finishes.
    void setEnabled(bool on);

    // The state for a tray icon: off / idle / uploading n of m / the status line with its
    // cause below it.
    QString toolTip() const;
    // For the upload page, in plain words: while on, why the folder is not watched, if it is
    // not; and what the last automatic batch ran into, what was kept and when it goes, until a
    // batch succeeds. Empty while all is well.
    QString statusLine() const;
    // The technical causes behind statusLine(), for its tooltip.
    QString statusDetails() const;
    // True while statusLine() has something to report.
    bool troubled() const;

    // An automatic batch now (after the running one, if any), on or off; no dialog. A wait the
    // service asked for does not hold it: the user asked.
    void uploadNow();

    bool watching() const;
    bool running() const { return running_; }

signals:
    void enabledChanged(bool on);
    void stateChanged();
    // An automatic batch failed, and not as the one before it did since the last success: the
    // status line's text, for a notification.
    void failed(const QString& text);
    // A ".txt" entry of the mail folder appeared or changed, and the folder has been quiet
    // since for the quiet period (one signal for a burst).
    void folderChanged();

private:
    void apply(bool on);
    void followPreferences();
    void retarget();
    void onFolderEvent();
    void startQuiet();
    void onQuiet();
    void onRetry();
    void onFolderLost();
    void onFolderAppeared();
    void onServiceWaitOver();
    // True while a mail being written holds the batch back; the quiet timer comes back then.
    bool holdForWriters();
    // A batch once no mail is being written and the service's wait is over.
    void requestWhenReady();
    void requestBatch();
    void onBatchStarted();
    void finish(const UploadBatchOutcome& outcome);
    void fail(const UploadBatchOutcome& outcome);
    // Any batch that succeeded, pressed or automatic, ends the failure shown.
    void onAnyBatchFinished(const UploadBatchOutcome& outcome);
    void notWatching(WatchTrouble trouble, const QString& cause);
    NextTry nextTry() const;
    // What the texts are made of, now.
    AutoUploadStatus status() const;
    QString folderFromPreferences() const;

    UploadQueue& queue_;
    Preferences& preferences_;
    UploadBatchSetup batch_;
    AutoUploadTimings timings_;
    FolderWatcher* watcher_;
    MailWriters writers_;
    std::unique_ptr<OneShotTimer> quiet_;
    std::unique_ptr<OneShotTimer> retry_;
    // Runs while the service's Retry-After holds automatic batches.
    ServiceWait serviceWait_;
    bool heldBack_ = false;  // a batch came due during the service's wait

    bool enabled_ = false;
    QString folder_;  // the folder watched, or to be watched
    // Why it is not watched, while on; its technical cause, and when it is tried again.
    WatchTrouble watchTrouble_ = WatchTrouble::None;
    QString watchCause_;
    QDateTime watchRetryAt_;
    bool changedSinceQuiet_ = false;
    bool requested_ = false;  // a batch waits for its turn
    bool running_ = false;
    int uploading_ = 0;  // the place of the file under way among the mail files, from 1
    int mailFiles_ = 0;
    std::optional<UploadBatchOutcome> failure_;  // of the last automatic batch, until a success
    QDateTime retryAt_;                          // of the failure's retry
    QString notifiedFailure_;                    // what failed() last said failed
};

}  // namespace vendlore
