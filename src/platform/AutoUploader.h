#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

#include "platform/UploadBatch.h"

namespace vendlore {

class FolderWatcher;
class Preferences;
class UploadQueue;

struct AutoUploadTimings {
    // How long the folder must stay quiet after a change before a batch runs: the game writes
    // a burst of mails at once, and a mail may be written in several steps.
    std::chrono::milliseconds quiet{10'000};
    // After a failure (or while the folder cannot be watched), the next try at the latest.
    std::chrono::milliseconds retry{15 * 60'000};
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// Uploads new mail on its own while the preference AutoUpload is on: watches the stored mail
// folder, and once a change of a ".txt" entry has been followed by a quiet period, asks the
// upload queue for one batch. An automatic batch holds no window and never opens a dialog; its
// outcome goes to statusLine(), toolTip(), the log and failed(). GUI thread only.
//
// Turned on (at start or later) or pointed at another folder, it also runs one batch after the
// quiet period, for mail that arrived while nobody watched.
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

    // The state in one short line, for a tray icon: off / idle / uploading n of m / the last
    // failure / why the folder is not watched.
    QString toolTip() const;
    // For the upload page: "Last automatic upload: <local time>: ..." once a batch has ended
    // (empty before), and below it, while on, why the folder is not watched, if it is not.
    QString statusLine() const;

    // An automatic batch now (after the running one, if any), on or off; no dialog.
    void uploadNow();

    bool watching() const;
    bool running() const { return running_; }

signals:
    void enabledChanged(bool on);
    void stateChanged();
    // An automatic batch failed; the text says why, for a notification.
    void failed(const QString& text);
    // A ".txt" entry of the mail folder appeared or changed, and the folder has been quiet
    // since for the quiet period (one signal for a burst).
    void folderChanged();

private:
    void apply(bool on);
    void followPreferences();
    void retarget();
    void onFolderEvent();
    void onQuiet();
    void onRetry();
    void onFolderLost();
    void requestBatch();
    void onBatchStarted();
    void finish(const UploadBatchOutcome& outcome);
    QString folderFromPreferences() const;

    UploadQueue& queue_;
    Preferences& preferences_;
    UploadBatchSetup batch_;
    AutoUploadTimings timings_;
    FolderWatcher* watcher_;
    QTimer quiet_;
    QTimer retry_;

    bool enabled_ = false;
    QString folder_;        // the folder watched, or to be watched
    QString watchProblem_;  // why it is not watched, while on
    bool changedSinceQuiet_ = false;
    bool requested_ = false;  // a batch waits for its turn
    bool running_ = false;
    int uploading_ = 0;  // the place of the file under way among the mail files, from 1
    int mailFiles_ = 0;
    QString lastLine_;
    QString lastFailure_;  // of the last batch, empty when it succeeded
};

}  // namespace vendlore
