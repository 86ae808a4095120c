// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/AutoUploader.h"

#include <QFileInfo>

#include <utility>

#include "core/log/LineLogger.h"
#include "platform/files/FileUris.h"
#include "platform/files/FolderWatcher.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/upload/UploadQueue.h"

namespace vendlore {
namespace {

// A mail still held open by its writer keeps the batch waiting: the watch tells which.
FolderWatcherOptions MailWatch(FolderWatcherOptions options) {
    options.trackUnclosed = true;
    return options;
}

}  // namespace

// Folder events restart the quiet timer; when it fires, a batch is requested unless a writer or
// the service's wait holds it back, and the queue's signals and the request's callbacks bring the
// outcome here. writers_ keeps references to the watcher and to timings_.watch, and the timers are
// made from timings_, so timings_ and watcher_ must stay declared before them.
AutoUploader::AutoUploader(UploadQueue& queue, Preferences& preferences, UploadBatchSetup batch,
                           AutoUploadTimings timings, QObject* parent)
    : QObject(parent),
      queue_(queue),
      preferences_(preferences),
      batch_(std::move(batch)),
      timings_(std::move(timings)),
      watcher_(new FolderWatcher(EntryFilter::EndingIn(".txt"), MailWatch(timings_.watch), this)),
      writers_(*watcher_, timings_.watch, timings_.unclosed),
      quiet_(timings_.timers()),
      retry_(timings_.timers()),
      serviceWait_(timings_.timers(), [this] { onServiceWaitOver(); }) {
    batch_.window = nullptr;  // the main window stays usable while an automatic batch runs
    // A batch of many mails takes hours at one a second: what went up stays up.
    batch_.ledgerWrites = LedgerWrites::EachFile;
    batch_.beingWritten = [this](const std::string& path) { return writers_.beingWritten(path); };
    quiet_->OnFired([this] { onQuiet(); });
    retry_->OnFired([this] { onRetry(); });
    connect(watcher_, &FolderWatcher::changed, this, &AutoUploader::onFolderEvent);
    connect(watcher_, &FolderWatcher::lost, this, &AutoUploader::onFolderLost);
    connect(watcher_, &FolderWatcher::appeared, this, &AutoUploader::onFolderAppeared);
    connect(&queue_, &UploadQueue::batchStarted, this, &AutoUploader::onBatchStarted);
    connect(&queue_, &UploadQueue::batchFinished, this, &AutoUploader::onAnyBatchFinished);
    connect(&preferences_, &Preferences::changed, this, &AutoUploader::followPreferences);
    connect(&preferences_, &Preferences::valueStored, this, [this](const QString& key) {
        if (key == kAutoUploadKey || key == kMailDirKey) {
            followPreferences();
        }
    });
    // Comes last, so that the connections and timer callbacks are in place when watching begins.
    // With the preference off it does nothing, since enabled_ starts false.
    apply(preferences_.Bool(kAutoUploadKey, false));
}

AutoUploader::~AutoUploader() {
    // The callbacks handed to the queue capture this, so none of them may run once the uploader is
    // gone.
    queue_.Abort(this);
}

void AutoUploader::setEnabled(bool on) {
    // A Status holds a value only on failure, so this branch is the error path; the choice is
    // applied either way.
    if (Status stored = preferences_.SetBool(kAutoUploadKey, on)) {
        LogLine(stored->text);  // the choice holds until the client ends; it is not remembered
    }
    apply(on);
}

void AutoUploader::apply(bool on) {
    // The setter and the preference signals can ask for the same state; returning here keeps the
    // second from restarting the watch and signalling again.
    if (on == enabled_) {
        return;
    }
    enabled_ = on;
    if (on) {
        LogLine("Automatic upload on");
        retarget();
    } else {
        LogLine("Automatic upload off");
        watcher_->Stop();
        quiet_->Stop();
        retry_->Stop();
        // Withdrawing the request and clearing requested_ belong together: left true, the flag
        // would make requestBatch() ask for nothing after automatic upload is turned on again.
        queue_.Withdraw(this);
        requested_ = false;
        heldBack_ = false;  // the service's wait itself goes on
        folder_.clear();
        watchTrouble_ = WatchTrouble::None;
    }
    emit enabledChanged(on);
    emit stateChanged();
}

// The folder is compared with the one in use, so an unrelated preference change does not disturb a
// working watch. A folder that is not being watched is tried again even if its name is the same.
void AutoUploader::followPreferences() {
    const bool on = preferences_.Bool(kAutoUploadKey, false);
    if (on != enabled_) {
        apply(on);
    } else if (enabled_ && (folderFromPreferences() != folder_ || !watcher_->watching())) {
        retarget();
    }
}

// A value that does not parse, or whose scheme is not "file" in upper or lower case, gives an
// empty string, which retarget() treats as no folder set.
QString AutoUploader::folderFromPreferences() const {
    const Result<ParsedUri> uri = ParseUri(preferences_.String(kMailDirKey).toStdString());
    if (!uri || QString::fromStdString(uri->scheme).toLower() != QStringLiteral("file")) {
        return {};
    }
    return QString::fromStdString(uri->path);
}

void AutoUploader::retarget() {
    folder_ = folderFromPreferences();
    watchTrouble_ = WatchTrouble::None;
    if (folder_.isEmpty()) {
        watcher_->Stop();
        // Nothing technical lies behind it.
        notWatching(WatchTrouble::NotSet, QString::fromLatin1(kFolderNotSetText));
    } else if (Status refused = watcher_->Watch(folder_)) {
        // Checked again when the folder preference changes, and at the latest after a while.
        retry_->Start(timings_.retry);
        notWatching(QFileInfo::exists(folder_) ? WatchTrouble::Refused : WatchTrouble::Missing,
                    QString::fromStdString(refused->text));
    } else {
        startQuiet();  // mail may have come while nobody watched
    }
    emit stateChanged();
}

void AutoUploader::notWatching(WatchTrouble trouble, const QString& cause) {
    watchTrouble_ = trouble;
    watchCause_ = cause;
    // The same span that retry_ is started with for a refused or lost folder, so the time shown
    // agrees with the timer: trouble at 12:00 with the default 15 minutes gives 12:15.
    watchRetryAt_ = timings_.now().addMSecs(timings_.retry.count());
    LogLine("Automatic upload: not watching:", cause.toStdString());
}

bool AutoUploader::watching() const {
    return watcher_->watching();
}

void AutoUploader::onFolderEvent() {
    if (!enabled_) {
        return;
    }
    // Stays set until a quiet period ends without a writer at work, so a burst of events gives one
    // folderChanged().
    changedSinceQuiet_ = true;
    retry_->Stop();  // the change brings the next try
    startQuiet();
}

void AutoUploader::startQuiet() {
    // Each call begins the period anew: with the default 10 seconds, changes at 0, 4 and 9 seconds
    // let the timer fire at 19.
    quiet_->Start(timings_.quiet);
}

void AutoUploader::onFolderLost() {
    notWatching(WatchTrouble::Lost, QStringLiteral("the folder ") + folder_ +
                                        QStringLiteral(" was removed or moved away"));
    // There is nothing to upload from a folder that is gone; its return starts a quiet period of
    // its own.
    quiet_->Stop();
    retry_->Start(timings_.retry);  // should the folder not be seen when it is made again
    emit stateChanged();
}

void AutoUploader::onFolderAppeared() {
    if (!enabled_) {
        return;
    }
    watchTrouble_ = WatchTrouble::None;
    LogLine("Automatic upload: watching", folder_.toStdString(), "again");
    retry_->Stop();
    startQuiet();  // its mail came while nobody watched
    emit stateChanged();
}

void AutoUploader::onQuiet() {
    if (!enabled_) {
        return;
    }
    // While a mail is being written the quiet timer is set again and brings us back here;
    // changedSinceQuiet_ is kept, so listeners hear of the change only after the wait.
    if (holdForWriters()) {
        return;
    }
    if (changedSinceQuiet_) {
        changedSinceQuiet_ = false;
        emit folderChanged();
    }
    requestWhenReady();
}

// One timer serves two troubles: a folder that could not be watched is tried again, and a failed
// batch is repeated.
void AutoUploader::onRetry() {
    if (!enabled_) {
        return;
    }
    if (!watcher_->watching()) {
        retarget();  // a batch follows once the folder can be watched
        return;
    }
    requestWhenReady();
}

bool AutoUploader::holdForWriters() {
    const std::chrono::milliseconds unsettled = writers_.untilSettled();
    if (unsettled.count() <= 0) {
        return false;
    }
    quiet_->Start(unsettled);  // a close is an event of its own and starts the quiet period anew
    return true;
}

void AutoUploader::requestWhenReady() {
    // Checked here as well as in onQuiet(), because a retry and the end of the service's wait
    // arrive by other paths, and a writer may be at work by then.
    if (holdForWriters()) {
        return;
    }
    if (serviceWait_.active()) {
        // The flag needs no timer: onServiceWaitOver() picks it up and goes through the checks
        // again.
        heldBack_ = true;
        return;
    }
    requestBatch();
}

void AutoUploader::onServiceWaitOver() {
    // Turning automatic upload off clears heldBack_, so a wait that ends afterwards starts
    // nothing. The signal below goes out regardless, since nextTry() changes with the wait.
    if (heldBack_ && enabled_) {
        heldBack_ = false;
        requestWhenReady();
    }
    emit stateChanged();
}

void AutoUploader::uploadNow() {
    // A quiet period left running would ask for another batch over the same mail.
    quiet_->Stop();
    serviceWait_.cancel();
    heldBack_ = false;
    requestBatch();
}

void AutoUploader::requestBatch() {
    if (requested_) {
        return;  // one waiting batch covers every change made before it starts
    }
    // Set before the request is handed over: should the batch start at once, onBatchStarted()
    // clears the flag, whereas setting it afterwards would leave it true and block later requests.
    requested_ = true;
    UploadRequest request;
    // Called when the batch's turn comes, so a CSV choice changed while it waited still counts.
    // batch_ itself is copied and stays as the template.
    request.setup = [this] {
        UploadBatchSetup setup = batch_;
        setup.csv = preferences_.Bool(kCsvKey, false);
        return setup;
    };
    request.events.warning = [](const Error& warning) {
        LogLine("Automatic upload:", warning.text);  // the batch goes on
    };
    request.events.uploading = [this](int place, int mailFiles) {
        uploading_ = place;
        mailFiles_ = mailFiles;
        emit stateChanged();
    };
    request.finished = [this](const UploadBatchOutcome& outcome) { finish(outcome); };
    queue_.Request(this, std::move(request));
}

void AutoUploader::onBatchStarted() {
    // The queue announces batches of other owners too, and those must not touch this state.
    if (queue_.runningOwner() != this) {
        return;
    }
    requested_ = false;  // changes from now on need a batch of their own
    running_ = true;
    // Zero makes the tooltip say that it is looking for new mail until the first file is under
    // way, instead of showing the previous batch's numbers.
    uploading_ = 0;
    mailFiles_ = 0;
    retry_->Stop();
    emit stateChanged();
}

void AutoUploader::finish(const UploadBatchOutcome& outcome) {
    // requested_ is left alone, because another batch may have been asked for while this one ran.
    running_ = false;
    switch (outcome.end) {
        case UploadBatchOutcome::End::Aborted: break;  // the client is closing
        // The failure is not cleared here but in onAnyBatchFinished(), which also hears of pressed
        // batches.
        case UploadBatchOutcome::End::Done:
            LogLine("Automatic upload:", outcome.uploaded, "files uploaded");
            break;
        case UploadBatchOutcome::End::Failed: fail(outcome); break;
    }
    emit stateChanged();
}

void AutoUploader::fail(const UploadBatchOutcome& outcome) {
    failure_ = outcome;
    LogLine("Automatic upload failed:", FailureCause(outcome).toStdString());
    // The wait and retryAt_ must be set before failed() is emitted, because its text is made from
    // nextTry().
    serviceWait_.honour(outcome, timings_.now());
    // uploadNow() also works while automatic upload is off, and a failure then brings no retry.
    if (enabled_) {
        retry_->Start(timings_.retry);  // unless a change of the folder comes first
        retryAt_ = timings_.now().addMSecs(timings_.retry.count());
    }
    // The same failure again, batch after batch, is told once.
    const QString what = PlainFailure(outcome);
    // Compares the plain failure and not the text shown, which also depends on the clock and the
    // next try and could differ for the same failure.
    if (what != notifiedFailure_) {
        notifiedFailure_ = what;
        emit failed(status().failureText());
    }
}

void AutoUploader::onAnyBatchFinished(const UploadBatchOutcome& outcome) {
    if (outcome.end != UploadBatchOutcome::End::Done) {
        return;
    }
    const bool hadFailure = failure_.has_value();
    failure_.reset();
    // Forgotten on success, so that the same failure coming back later is notified again.
    notifiedFailure_.clear();
    if (hadFailure) {
        emit stateChanged();
    }
}

// The service's wait goes first, since an earlier retry only sets heldBack_: with a retry due at
// 12:15 and a wait until 13:00, 13:00 is given.
NextTry AutoUploader::nextTry() const {
    if (serviceWait_.active()) {
        return {NextTry::Kind::ServiceAsked, serviceWait_.end()};
    }
    if (enabled_) {
        return {NextTry::Kind::RetryOrNewMail, retryAt_};
    }
    return {};
}

AutoUploadStatus AutoUploader::status() const {
    // Designated initializers must follow the order in which AutoUploadStatus declares its fields,
    // so reordering them there means reordering them here.
    return {.enabled = enabled_,
            .running = running_,
            .uploading = uploading_,
            .mailFiles = mailFiles_,
            .folder = folder_,
            .watchTrouble = watchTrouble_,
            .watchCause = watchCause_,
            .watchRetryAt = watchRetryAt_,
            .failure = failure_,
            .nextTry = nextTry(),
            .now = timings_.now()};
}

// Can be true while automatic upload is off, because the last failure stays until a batch
// succeeds.
bool AutoUploader::troubled() const {
    return !statusLine().isEmpty();
}

QString AutoUploader::toolTip() const {
    return status().toolTip();
}

QString AutoUploader::statusLine() const {
    return status().statusLine();
}

QString AutoUploader::statusDetails() const {
    return status().statusDetails();
}

}  // namespace vendlore
