// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/UploadBatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/log/LineLogger.h"
#include "core/upload/BatchPlan.h"
#include "platform/desktop/BlockingCall.h"
#include "platform/files/FileUris.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "platform/system/MachineId.h"

namespace vendlore {
namespace {

// Finds the mail files of a folder that the ledger does not hold, uploads them one by one and
// records what went up. Run drives this from the GUI thread: setupAndList fills the identifier,
// the ledger and the listing, then findNextUpload and upload take turns on a worker, and
// countUpload or finish decides the outcome. The entries and the ledger are locals of Run that the
// worker steps use by reference; only the status text is shared under a mutex. Abort sets a
// lasting flag and trips the signal of the step under way. A failure after the listing also gets
// the remaining mails counted.
UploadBatchOutcome Failure(UploadBatchOutcome::Stage stage, UploadTrouble trouble,
                           std::string message, std::optional<Error> error, int uploaded) {
    UploadBatchOutcome failed{UploadBatchOutcome::End::Failed, stage, std::move(message),
                              std::move(error), uploaded};
    failed.trouble = trouble;
    return failed;
}

UploadTrouble TroubleOf(const ProcessOutcome& refused) {
    switch (refused.failedStep) {
        case ProcessOutcome::Step::Mail: return UploadTrouble::MailUnreadable;
        case ProcessOutcome::Step::SideFile: return UploadTrouble::SideFile;
        case ProcessOutcome::Step::Send:
            switch (refused.trouble) {
                case HttpTrouble::Unreachable: return UploadTrouble::Unreachable;
                case HttpTrouble::Certificate: return UploadTrouble::Certificate;
                case HttpTrouble::TimedOut: return UploadTrouble::TimedOut;
                case HttpTrouble::Other: return UploadTrouble::SendFailed;
            }
            // Keeps a value outside the four cases from falling through into Answer, where the
            // status would be judged instead.
            return UploadTrouble::SendFailed;
        case ProcessOutcome::Step::Answer:
            // The same two statuses that ServiceWait::honour acts on, so a wait can only follow a
            // Busy refusal; a 500 is Refused.
            return refused.status == 429 || refused.status == 503 ? UploadTrouble::Busy
                                                                  : UploadTrouble::Refused;
        case ProcessOutcome::Step::None: break;
    }
    return UploadTrouble::SendFailed;
}

const char kNotNoted[] = "Could not save which mails went up, so they may go up again next time.";

}  // namespace

Result<UploadBatch::FileStamp> UploadBatch::StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return Error{"stat " + path + ": " + std::strerror(errno)};
    }
    std::error_code unknown;  // then the oldest time: a change still shows in the size
    const std::filesystem::file_time_type modified =
        std::filesystem::last_write_time(path, unknown);
    return FileStamp{static_cast<int64_t>(info.st_size),
                     unknown ? std::filesystem::file_time_type::min() : modified};
}

UploadBatch::UploadBatch(UploadBatchSetup setup, UploadBatchEvents events)
    : setup_(std::move(setup)), events_(std::move(events)) {}

void UploadBatch::Abort() {
    // The flag is never cleared: a step that ends after it is set has its result emptied in
    // blocking, and a further Run on the same batch returns Aborted at once.
    aborted_ = true;
    if (current_ != nullptr) {
        current_->Abort();
    }
}

// `signal` is a local of the caller, so current_ is reset as soon as RunBlocking returns;
// otherwise a later Abort would reach a destroyed object. The work captures locals by reference as
// well, so this relies on RunBlocking not returning before the work has ended.
template <typename F>
auto UploadBatch::blocking(F&& work, AbortSignal& signal) {
    current_ = &signal;
    auto result = RunBlocking(setup_.window, std::forward<F>(work), &signal);
    current_ = nullptr;
    // A step may still finish with a result although Abort came while it ran. Emptying it gives
    // callers a single test for an abort.
    if (aborted_) {
        result.reset();
    }
    return result;
}

// On false, `outcome` tells why: untouched, and so still Aborted as Run set it, when a step was
// cut short, or replaced by a Failure when the folder is unset or unreadable.
bool UploadBatch::setupAndList(UploadBatchOutcome& outcome, std::string& apikey,
                               std::vector<FileUri>& entries, Ledger& ledger) {
    const QString mailDir = setup_.preferences->String(kMailDirKey);
    if (mailDir.isEmpty()) {
        outcome = Failure(UploadBatchOutcome::Stage::Setup, UploadTrouble::FolderNotSet,
                          kFolderNotSetText, std::nullopt, 0);
        return false;
    }
    AbortSignal idAbort;
    const auto machineId = blocking([&] { return setup_.machineId(); }, idAbort);
    // Two layers: the outer one is empty after an abort, the inner Result holds either the
    // identifier or the error.
    if (!machineId) {
        return false;
    }
    if (!*machineId) {
        if (events_.warning) {
            events_.warning(machineId->error());  // the batch goes on without an identifier
        }
        // The warning handler runs on this thread and may itself have called Abort.
        if (aborted_) {
            return false;
        }
    } else {
        apikey = ClientIdentifier(machineId->value(), setup_.appId);
    }
    ledger = ReadLedger(setup_.preferences->String(kLedgerKey).toStdString());

    const std::string folderText = mailDir.toStdString();
    AbortSignal listAbort;
    // The return type is spelled out because the lambda returns an Error in one place and a Result
    // in the other.
    const auto listing = blocking(
        [&]() -> Result<std::vector<FileUri>> {
            Result<ParsedUri> folder = ParseUri(folderText);
            if (!folder) {
                return folder.error();
            }
            return ListFolder(*folder);
        },
        listAbort);
    if (!listing) {
        return false;
    }
    if (!*listing) {
        outcome = Failure(UploadBatchOutcome::Stage::Setup, UploadTrouble::FolderUnreadable,
                          "Could not read the DiscardMail folder " + folderText +
                              ". Check it on the Settings page.",
                          listing->error(), 0);
        return false;
    }
    // The order fixed here is the one that `places`, `from` and NextUpload::index refer to, so the
    // entries must not be rearranged later.
    entries = InBatchOrder(listing->value());
    return true;
}

UploadBatchOutcome UploadBatch::Run() {
    UploadBatchOutcome outcome;
    // Aborted is the starting value, so that the early returns after a cut step need to set
    // nothing; failures and the normal end build an outcome of their own.
    outcome.end = UploadBatchOutcome::End::Aborted;
    std::string apikey;
    std::vector<FileUri> entries;
    Ledger ledger;
    if (aborted_ || !setupAndList(outcome, apikey, entries, ledger)) {
        return outcome;
    }
    if (events_.started) {
        // All entries count here, mail files or not, while `progress` reports uploaded files: 10
        // entries with 4 new mails end at 4 of 10. An empty folder reports 1.
        events_.started(std::max(1, static_cast<int>(entries.size())));
    }

    // Each entry's place among the mail files, for `uploading`.
    const std::vector<int> places = MailFilePlaces(entries);
    const int mailFiles =
        static_cast<int>(std::count_if(entries.begin(), entries.end(), IsMailFile));

    int uploaded = 0;
    size_t from = 0;
    while (!aborted_) {
        // The pauses and the skipped files stay on the worker; only uploads come back here.
        AbortSignal pause;
        const auto next =
            blocking([&] { return findNextUpload(entries, from, ledger, pause); }, pause);
        if (!next) {
            return outcome;
        }
        // The worker may finish before its queued update is delivered; the text must not lag
        // behind the progress.
        deliverPendingStatus();
        if (next->index == entries.size()) {
            break;
        }
        const FileUri& entry = entries[next->index];
        // Moved on before announceUpload can pass the file over; otherwise the next turn would
        // find the same file again, for as long as it is being written.
        from = next->index + 1;
        if (!announceUpload(entry, places[next->index], mailFiles)) {
            continue;  // its close brings the next batch
        }
        AbortSignal abort;
        const auto result =
            blocking([&] { return upload(entry, next->stamp, apikey, ledger, abort); }, abort);
        if (!result) {
            return outcome;
        }
        if (std::optional<UploadBatchOutcome> failed = countUpload(*result, uploaded)) {
            return withMailLeft(*failed, entries);
        }
        if (events_.progress) {
            events_.progress(uploaded);
        }
    }
    // A handler called since the last step may have aborted the batch; without this check finish
    // could still store the ledger.
    if (aborted_) {
        return outcome;
    }
    UploadBatchOutcome finished = finish(ledger, uploaded);
    if (finished.end == UploadBatchOutcome::End::Failed) {
        return withMailLeft(std::move(finished), entries);
    }
    return finished;
}

UploadBatchOutcome UploadBatch::withMailLeft(UploadBatchOutcome failed,
                                             const std::vector<FileUri>& entries) {
    // What the next batch sends is what the stored ledger lacks, whatever this one did.
    const Ledger stored = ReadLedger(setup_.preferences->String(kLedgerKey).toStdString());
    AbortSignal count;
    const auto left = blocking([&] { return CountMailLeft(entries, stored); }, count);
    if (!left) {
        // Only `end` changes here. The message, trouble and status of the failure stay in place,
        // so a reader has to look at `end` first.
        failed.end = UploadBatchOutcome::End::Aborted;
        return failed;
    }
    failed.left = *left;
    return failed;
}

// A file that cannot be measured counts as left, just as findNextUpload offers it for upload. If
// the third of five new mails fails, the count is 5 with LedgerWrites::AtEnd, since nothing was
// stored, and 3 with EachFile.
int UploadBatch::CountMailLeft(const std::vector<FileUri>& entries, const Ledger& stored) {
    int left = 0;
    for (const FileUri& entry : entries) {
        if (!IsMailFile(entry)) {
            continue;
        }
        const Result<FileStamp> stamp = StampOf(entry.path);
        if (!stamp || !AlreadyUploaded(stored, entry.path, stamp->size)) {
            ++left;
        }
    }
    return left;
}

bool UploadBatch::announceUpload(const FileUri& entry, int place, int mailFiles) {
    if (setup_.beingWritten && setup_.beingWritten(entry.path)) {
        LogLine("Not uploaded while it is being written:", entry.path);
        return false;
    }
    if (events_.status) {
        events_.status(QStringLiteral("Uploading: ") + QString::fromStdString(UriName(entry)));
    }
    // The place counts skipped files too, so the numbers can jump, from 2 of 7 to 5 of 7 for
    // instance.
    if (events_.uploading) {
        events_.uploading(place, mailFiles);
    }
    return true;
}

std::optional<UploadBatchOutcome> UploadBatch::countUpload(const Uploaded& result, int& uploaded) {
    if (const ProcessOutcome& refused = result.outcome; !refused.ok()) {
        UploadBatchOutcome failed = Failure(UploadBatchOutcome::Stage::Upload, TroubleOf(refused),
                                            refused.msg, refused.err, uploaded);
        // ServiceWait::honour reads these two to decide whether and how long to wait.
        failed.status = refused.status;
        failed.retryAfter = refused.retryAfter;
        return failed;
    }
    // Counted before the ledger is looked at: the service has accepted the file even if noting it
    // failed, so that failure includes it in its number.
    ++uploaded;
    if (result.stored) {
        LogLine(result.stored->text);
        return Failure(UploadBatchOutcome::Stage::Store, UploadTrouble::NotNoted, kNotNoted,
                       result.stored, uploaded);
    }
    return std::nullopt;
}

UploadBatchOutcome UploadBatch::finish(const Ledger& ledger, int uploaded) {
    if (setup_.ledgerWrites == LedgerWrites::AtEnd) {
        // A Status that tests true carries an error, the reverse of a Result, which tests true on
        // success.
        if (Status stored = setup_.preferences->SetString(
                kLedgerKey, QString::fromStdString(EncodeLedger(ledger)))) {
            LogLine(stored->text);
            return Failure(UploadBatchOutcome::Stage::Store, UploadTrouble::NotNoted, kNotNoted,
                           stored, uploaded);
        }
    }
    return {UploadBatchOutcome::End::Done,
            UploadBatchOutcome::Stage::Store,
            {},
            std::nullopt,
            uploaded};
}

UploadBatch::NextUpload UploadBatch::findNextUpload(const std::vector<FileUri>& entries,
                                                    size_t from, const Ledger& ledger,
                                                    AbortSignal& pause) {
    for (size_t index = from; index < entries.size(); ++index) {
        const FileUri& entry = entries[index];
        if (!IsMailFile(entry)) {
            continue;
        }
        // The pause comes before it is known whether the file will be skipped, so at 1000 ms a
        // folder of 30 mails takes about 30 seconds even if none is new. Without pacing only the
        // signal is checked.
        const bool paused =
            setup_.pacing.count() > 0 ? pause.SleepFor(setup_.pacing) : !pause.aborted();
        if (!paused) {
            break;  // aborted; the caller sees it
        }
        const Result<FileStamp> stamp = StampOf(entry.path);
        if (!stamp) {
            LogLine(stamp.error().text);
            // Offered for upload rather than skipped; lacking a stamp, it will not be noted in the
            // ledger by upload.
            return {index, std::nullopt};
        }
        // Only the path and the size are handed over. The modification time serves in upload, to
        // notice a change while the file goes up.
        if (!AlreadyUploaded(ledger, entry.path, stamp->size)) {
            return {index, *stamp};
        }
        statusFromWorker(QStringLiteral("Skipping: ") + QString::fromStdString(UriName(entry)));
    }
    // An index equal to the number of entries tells Run that nothing is left.
    return {entries.size(), std::nullopt};
}

UploadBatch::Uploaded UploadBatch::upload(const FileUri& entry,
                                          const std::optional<FileStamp>& before,
                                          const std::string& apikey, Ledger& ledger,
                                          AbortSignal& abort) {
    UploadOptions options = setup_.upload;
    // Set on a copy, because the signal lives for one turn of Run's loop and a pointer kept in
    // setup_ would outlast it.
    options.http.abort = &abort;
    Uploaded uploaded{ProcessFile(entry, apikey, setup_.clientVersion, setup_.csv, options), {}};
    if (!uploaded.outcome.ok() || !before) {
        return uploaded;  // a file that could not be measured goes again next time
    }
    if (setup_.ledgerWrites == LedgerWrites::AtEnd) {
        // Noted in memory only, for finish to store. The size is the one from before the upload,
        // so a file that has grown since no longer matches its entry.
        NoteUploaded(ledger, entry.path, before->size);
        return uploaded;
    }
    // What went up may be part old, part new: the next batch sends the file as it is then.
    const Result<FileStamp> after = StampOf(entry.path);
    if (!after || *after != *before) {
        LogLine("Changed while it was uploaded, so it goes again next time:", entry.path);
        return uploaded;
    }
    NoteUploaded(ledger, entry.path, before->size);
    // The whole ledger is written again after each file. An error does not stop anything here on
    // the worker; it travels back in `stored`, and countUpload ends the batch.
    uploaded.stored =
        setup_.preferences->SetString(kLedgerKey, QString::fromStdString(EncodeLedger(ledger)));
    return uploaded;
}

void UploadBatch::statusFromWorker(const QString& text) {
    const std::lock_guard lock(statusMutex_);
    pendingStatus_ = text;
    if (statusQueued_) {
        return;  // the queued update will deliver the newest text
    }
    statusQueued_ = true;
    QMetaObject::invokeMethod(
        &receiver_, [this] { deliverPendingStatus(); }, Qt::QueuedConnection);
}

// Reached from the queued call and directly from Run. Whichever comes first clears statusQueued_
// and the other finds nothing to do, so a late "Skipping" cannot replace the "Uploading" that
// followed it.
void UploadBatch::deliverPendingStatus() {
    QString text;
    {
        // Held only while the text is copied: a handler run under the lock would keep the worker
        // waiting in statusFromWorker.
        const std::lock_guard lock(statusMutex_);
        if (!statusQueued_) {
            return;
        }
        statusQueued_ = false;
        text = pendingStatus_;
    }
    if (!aborted_ && events_.status) {
        events_.status(text);
    }
}

}  // namespace vendlore
