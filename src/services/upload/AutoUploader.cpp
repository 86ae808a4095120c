#include "services/upload/AutoUploader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#include "core/log/LineLogger.h"
#include "core/net/RetryAfter.h"
#include "platform/files/FileUris.h"
#include "platform/files/FolderWatcher.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/upload/UploadQueue.h"

namespace vendlore {
namespace {

constexpr std::chrono::seconds kLongestServiceWait = std::chrono::hours(24);
const QString kWhenFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");

QString ReasonOf(const UploadBatchOutcome& outcome) {
    std::string reason = outcome.message;
    if (outcome.error) {
        reason += ": " + outcome.error->text;
    }
    return QString::fromStdString(reason);
}

// A mail still held open by its writer keeps the batch waiting: the watch tells which.
FolderWatcherOptions MailWatch(FolderWatcherOptions options) {
    options.trackUnclosed = true;
    return options;
}

}  // namespace

AutoUploader::AutoUploader(UploadQueue& queue, Preferences& preferences, UploadBatchSetup batch,
                           AutoUploadTimings timings, QObject* parent)
    : QObject(parent),
      queue_(queue),
      preferences_(preferences),
      batch_(std::move(batch)),
      timings_(std::move(timings)),
      watcher_(new FolderWatcher(EntryFilter::EndingIn(".txt"), MailWatch(timings_.watch), this)),
      quiet_(timings_.timers()),
      retry_(timings_.timers()),
      serviceWait_(timings_.timers()) {
    batch_.window = nullptr;  // the main window stays usable while an automatic batch runs
    // A batch of many mails takes hours at one a second: what went up stays up.
    batch_.ledgerWrites = LedgerWrites::EachFile;
    batch_.beingWritten = [this](const std::string& path) { return beingWritten(path); };
    quiet_->OnFired([this] { onQuiet(); });
    retry_->OnFired([this] { onRetry(); });
    serviceWait_->OnFired([this] { onServiceWaitOver(); });
    connect(watcher_, &FolderWatcher::changed, this, &AutoUploader::onFolderEvent);
    connect(watcher_, &FolderWatcher::lost, this, &AutoUploader::onFolderLost);
    connect(watcher_, &FolderWatcher::appeared, this, &AutoUploader::onFolderAppeared);
    connect(&queue_, &UploadQueue::batchStarted, this, &AutoUploader::onBatchStarted);
    connect(&preferences_, &Preferences::changed, this, &AutoUploader::followPreferences);
    connect(&preferences_, &Preferences::valueStored, this, [this](const QString& key) {
        if (key == kAutoUploadKey || key == kMailDirKey) {
            followPreferences();
        }
    });
    apply(preferences_.Bool(kAutoUploadKey, false));
}

AutoUploader::~AutoUploader() {
    queue_.Abort(this);
}

void AutoUploader::setEnabled(bool on) {
    if (Status stored = preferences_.SetBool(kAutoUploadKey, on)) {
        LogLine(stored->text);  // the choice holds until the client ends; it is not remembered
    }
    apply(on);
}

void AutoUploader::apply(bool on) {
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
        queue_.Withdraw(this);
        requested_ = false;
        heldBack_ = false;  // the service's wait itself goes on
        folder_.clear();
        watchProblem_.clear();
    }
    emit enabledChanged(on);
    emit stateChanged();
}

void AutoUploader::followPreferences() {
    const bool on = preferences_.Bool(kAutoUploadKey, false);
    if (on != enabled_) {
        apply(on);
    } else if (enabled_ && (folderFromPreferences() != folder_ || !watcher_->watching())) {
        retarget();
    }
}

QString AutoUploader::folderFromPreferences() const {
    const Result<ParsedUri> uri = ParseUri(preferences_.String(kMailDirKey).toStdString());
    if (!uri || QString::fromStdString(uri->scheme).toLower() != QStringLiteral("file")) {
        return {};
    }
    return QString::fromStdString(uri->path);
}

void AutoUploader::retarget() {
    folder_ = folderFromPreferences();
    watchProblem_.clear();
    if (folder_.isEmpty()) {
        watcher_->Stop();
        watchProblem_ = QStringLiteral("the DiscardMail folder is not set");
    } else if (Status refused = watcher_->Watch(folder_)) {
        // Checked again when the folder preference changes, and at the latest after a while.
        watchProblem_ = QString::fromStdString(refused->text);
        retry_->Start(timings_.retry);
    } else {
        startQuiet();  // mail may have come while nobody watched
    }
    if (!watchProblem_.isEmpty()) {
        LogLine("Automatic upload: not watching:", watchProblem_.toStdString());
    }
    emit stateChanged();
}

bool AutoUploader::watching() const {
    return watcher_->watching();
}

void AutoUploader::onFolderEvent() {
    if (!enabled_) {
        return;
    }
    changedSinceQuiet_ = true;
    retry_->Stop();  // the change brings the next try
    startQuiet();
}

void AutoUploader::startQuiet() {
    quiet_->Start(timings_.quiet);
}

void AutoUploader::onFolderLost() {
    watchProblem_ =
        QStringLiteral("the folder ") + folder_ + QStringLiteral(" was removed or moved away");
    LogLine("Automatic upload: not watching:", watchProblem_.toStdString());
    quiet_->Stop();
    retry_->Start(timings_.retry);  // should the folder not be seen when it is made again
    emit stateChanged();
}

void AutoUploader::onFolderAppeared() {
    if (!enabled_) {
        return;
    }
    watchProblem_.clear();
    LogLine("Automatic upload: watching", folder_.toStdString(), "again");
    retry_->Stop();
    startQuiet();  // its mail came while nobody watched
    emit stateChanged();
}

void AutoUploader::onQuiet() {
    if (!enabled_) {
        return;
    }
    if (holdForWriters()) {
        return;
    }
    if (changedSinceQuiet_) {
        changedSinceQuiet_ = false;
        emit folderChanged();
    }
    requestWhenReady();
}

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

std::chrono::milliseconds AutoUploader::untilWritersSettle() const {
    const FolderWatcher::Clock::time_point now = timings_.watch.now();
    std::chrono::milliseconds longest{0};
    for (const auto& [name, lastWrite] : watcher_->unclosed()) {
        longest = std::max(longest, std::chrono::ceil<std::chrono::milliseconds>(
                                        lastWrite + timings_.unclosed - now));
    }
    return longest;
}

bool AutoUploader::beingWritten(const std::string& path) const {
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (QDir::cleanPath(file.path()) != QDir::cleanPath(watcher_->folder())) {
        return false;
    }
    const auto known = watcher_->unclosed().find(file.fileName());
    return known != watcher_->unclosed().end() &&
           timings_.watch.now() - known->second < timings_.unclosed;
}

bool AutoUploader::holdForWriters() {
    const std::chrono::milliseconds unsettled = untilWritersSettle();
    if (unsettled.count() <= 0) {
        return false;
    }
    quiet_->Start(unsettled);  // a close is an event of its own and starts the quiet period anew
    return true;
}

void AutoUploader::requestWhenReady() {
    if (holdForWriters()) {
        return;
    }
    if (serviceWait_->Active()) {
        heldBack_ = true;
        return;
    }
    requestBatch();
}

void AutoUploader::onServiceWaitOver() {
    serviceWaitEnd_ = {};
    if (heldBack_ && enabled_) {
        heldBack_ = false;
        requestWhenReady();
    }
    emit stateChanged();
}

void AutoUploader::honourServiceWait(const UploadBatchOutcome& outcome) {
    if (outcome.status != 429 && outcome.status != 503) {
        return;
    }
    const QDateTime now = timings_.now();
    const std::optional<std::chrono::seconds> asked = RetryAfterDelay(
        outcome.retryAfter,
        std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch())));
    if (!asked || asked->count() == 0) {
        return;
    }
    const std::chrono::seconds wait = std::min(*asked, kLongestServiceWait);
    serviceWaitEnd_ = now.addSecs(wait.count());
    serviceWait_->Start(wait);
    LogLine("Automatic upload: the service asks to wait; next try not before",
            serviceWaitEnd_.toString(kWhenFormat).toStdString());
}

void AutoUploader::uploadNow() {
    quiet_->Stop();
    serviceWait_->Stop();
    serviceWaitEnd_ = {};
    heldBack_ = false;
    requestBatch();
}

void AutoUploader::requestBatch() {
    if (requested_) {
        return;  // one waiting batch covers every change made before it starts
    }
    requested_ = true;
    UploadRequest request;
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
    if (queue_.runningOwner() != this) {
        return;
    }
    requested_ = false;  // changes from now on need a batch of their own
    running_ = true;
    uploading_ = 0;
    mailFiles_ = 0;
    retry_->Stop();
    emit stateChanged();
}

void AutoUploader::finish(const UploadBatchOutcome& outcome) {
    running_ = false;
    const QString when = timings_.now().toString(kWhenFormat);
    switch (outcome.end) {
        case UploadBatchOutcome::End::Aborted: break;  // the client is closing
        case UploadBatchOutcome::End::Done:
            lastFailure_.clear();
            lastLine_ = QStringLiteral("Last automatic upload: %1: %2 files uploaded")
                            .arg(when)
                            .arg(outcome.uploaded);
            LogLine("Automatic upload:", outcome.uploaded, "files uploaded");
            break;
        case UploadBatchOutcome::End::Failed: {
            lastFailure_ = ReasonOf(outcome);
            lastLine_ = QStringLiteral("Last automatic upload: ") + when +
                        QStringLiteral(": failed: ") + lastFailure_;
            LogLine("Automatic upload failed:", lastFailure_.toStdString());
            honourServiceWait(outcome);
            if (enabled_) {
                retry_->Start(timings_.retry);  // unless a change of the folder comes first
            }
            emit failed(QStringLiteral("Automatic upload failed: ") + lastFailure_);
            break;
        }
    }
    emit stateChanged();
}

QString AutoUploader::toolTip() const {
    const QString name = QStringLiteral("Vendlore: ");
    if (running_) {
        if (uploading_ == 0) {
            return name + QStringLiteral("looking for new mail");
        }
        return name + QStringLiteral("uploading %1 of %2").arg(uploading_).arg(mailFiles_);
    }
    if (!enabled_) {
        return name + QStringLiteral("automatic upload is off");
    }
    if (!watchProblem_.isEmpty()) {
        return name + QStringLiteral("not watching: ") + watchProblem_;
    }
    if (!lastFailure_.isEmpty()) {
        return name + QStringLiteral("last upload failed: ") + lastFailure_;
    }
    return name + QStringLiteral("idle");
}

QString AutoUploader::statusLine() const {
    QString line = lastLine_;
    if (enabled_ && !watchProblem_.isEmpty()) {
        if (!line.isEmpty()) {
            line += QLatin1Char('\n');
        }
        line += QStringLiteral("Not watching: ") + watchProblem_;
    }
    if (enabled_ && serviceWait_->Active()) {
        line += QStringLiteral("\nNext automatic try not before ") +
                serviceWaitEnd_.toString(kWhenFormat) + QStringLiteral(", as the service asked");
    }
    return line;
}

}  // namespace vendlore
