/*
 * Runs one upload batch as a chain of steps, each sent to a worker by blocking() while the GUI
 * thread waits in Run. setupAndList gets the identifier, the ledger and the folder listing; then
 * findNextUpload and ProcessFile alternate until no entry is left, and the ledger is stored last.
 * Abort works through two things: aborted_, which the GUI thread checks between steps, and
 * current_, the signal of the step under way. Status texts from the worker cross over through
 * pendingStatus_ under statusMutex_.
 */
#include "platform/UploadBatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/log/LineLogger.h"
#include "platform/BlockingCall.h"
#include "platform/FileUris.h"
#include "platform/MachineId.h"
#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"

namespace vendlore {
namespace {

Result<int64_t> FileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return Error{"stat " + path + ": " + std::strerror(errno)};
    }
    return static_cast<int64_t>(info.st_size);
}

UploadBatchOutcome Failure(UploadBatchOutcome::Stage stage, std::string message,
                           std::optional<Error> error, int uploaded) {
    return {UploadBatchOutcome::End::Failed, stage, std::move(message), std::move(error), uploaded};
}

}  // namespace

UploadBatch::UploadBatch(UploadBatchSetup setup, UploadBatchEvents events)
    : setup_(std::move(setup)), events_(std::move(events)) {}

// The flag is set before the signal, so blocking() drops the step's result even when the work had
// just finished. Between steps current_ is null and the flag alone ends the batch. Workers do not
// read aborted_; they look at their own signal.
void UploadBatch::Abort() {
    aborted_ = true;
    if (current_ != nullptr) {
        current_->Abort();
    }
}

// The result is empty when the batch was aborted, so callers test it before they use the value
// inside. current_ is cleared before returning because the signal is a local of the caller and
// soon goes out of scope.
template <typename F>
auto UploadBatch::blocking(F&& work, AbortSignal& signal) {
    current_ = &signal;
    auto result = RunBlocking(setup_.window, std::forward<F>(work), &signal);
    current_ = nullptr;
    if (aborted_) {
        result.reset();
    }
    return result;
}

// On false, outcome is either a Setup failure or still the Aborted value that Run put in, so Run
// can return it unchanged.
bool UploadBatch::setupAndList(UploadBatchOutcome& outcome, std::string& apikey,
                               std::vector<FileUri>& entries, Ledger& ledger) {
    const QString mailDir = setup_.preferences->String(kMailDirKey);
    if (mailDir.isEmpty()) {
        outcome = Failure(UploadBatchOutcome::Stage::Setup,
                          "the DiscardMail folder is not set: set it on the Settings page first",
                          std::nullopt, 0);
        return false;
    }
    AbortSignal idAbort;
    const auto machineId = blocking([&] { return setup_.machineId(); }, idAbort);
    if (!machineId) {
        return false;
    }
    if (!*machineId) {
        if (events_.warning) {
            events_.warning(machineId->error());  // the batch goes on without an identifier
        }
        // The warning handler may have called Abort; no step was under way then, so only the flag
        // tells.
        if (aborted_) {
            return false;
        }
    } else {
        apikey = ClientIdentifier(machineId->value(), setup_.appId);
    }
    ledger = ReadLedger(setup_.preferences->String(kLedgerKey).toStdString());

    const std::string folderText = mailDir.toStdString();
    AbortSignal listAbort;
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
        outcome = Failure(UploadBatchOutcome::Stage::Setup,
                          "cannot read the DiscardMail folder " + folderText, listing->error(), 0);
        return false;
    }
    entries = listing->value();
    return true;
}

UploadBatchOutcome UploadBatch::Run() {
    UploadBatchOutcome outcome;
    // Aborted is the starting value, so each early return of outcome below means an abort unless
    // setupAndList has written a failure into it.
    outcome.end = UploadBatchOutcome::End::Aborted;
    std::string apikey;
    std::vector<FileUri> entries;
    Ledger ledger;
    if (aborted_ || !setupAndList(outcome, apikey, entries, ledger)) {
        return outcome;
    }
    if (events_.started) {
        // The maximum counts all entries of the listing, not just mail files, and is 1 for an
        // empty folder.
        events_.started(std::max(1, static_cast<int>(entries.size())));
    }

    // Each entry's place among the mail files, for `uploading`.
    std::vector<int> places(entries.size(), 0);
    int mailFiles = 0;
    // For a.txt, b.pdf, c.txt the places become 1, 0, 2 and mailFiles is 2.
    for (size_t index = 0; index < entries.size(); ++index) {
        if (UriExtension(entries[index]) == ".txt") {
            places[index] = ++mailFiles;
        }
    }

    int uploaded = 0;
    size_t from = 0;
    while (!aborted_) {
        // The pauses and the skipped files stay on the worker; only uploads come back here.
        AbortSignal pause;
        const auto next =
            blocking([&] { return findNextUpload(entries, from, ledger, pause); }, pause);
        // Empty only after an abort, so the end mark tested below really means that nothing is
        // left to upload.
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
        if (events_.status) {
            events_.status(QStringLiteral("Uploading: ") + QString::fromStdString(UriName(entry)));
        }
        if (events_.uploading) {
            events_.uploading(places[next->index], mailFiles);
        }
        // The options are copied for each upload because http.abort points at this round's signal.
        // The same signal goes to blocking(), so Abort reaches the request itself.
        UploadOptions upload = setup_.upload;
        AbortSignal abort;
        upload.http.abort = &abort;
        const auto result = blocking(
            [&] { return ProcessFile(entry, apikey, setup_.clientVersion, setup_.csv, upload); },
            abort);
        if (!result) {
            return outcome;
        }
        if (!result->ok()) {
            // The local ledger is dropped here, so files already uploaded in this batch are not
            // recorded and go up again next time.
            return Failure(UploadBatchOutcome::Stage::Upload, result->msg, result->err, uploaded);
        }
        ++uploaded;
        // The size was read before the upload. If a file grew from 500 to 620 bytes afterwards,
        // the ledger holds 500 and the next batch uploads it again. Without a size the ledger
        // entry is left alone.
        if (next->size) {
            ledger[entry.path] = *next->size;
        }
        if (events_.progress) {
            events_.progress(uploaded);
        }
        from = next->index + 1;
    }
    // An event handler may have called Abort after the last upload, which ends the loop through
    // its condition; the ledger must not be stored then.
    if (aborted_) {
        return outcome;
    }
    if (Status stored = setup_.preferences->SetString(
            kLedgerKey, QString::fromStdString(EncodeLedger(ledger)))) {
        LogLine(stored->text);
        return Failure(UploadBatchOutcome::Stage::Store, stored->text, std::nullopt, uploaded);
    }
    return {UploadBatchOutcome::End::Done,
            UploadBatchOutcome::Stage::Store,
            {},
            std::nullopt,
            uploaded};
}

// Returns the first mail file at or after `from` that needs uploading, or entries.size() when
// there is none. Skipped files cost a pause as well: with a pacing of 1000 ms, three unchanged
// files before a new one take four pauses, about four seconds.
UploadBatch::NextUpload UploadBatch::findNextUpload(const std::vector<FileUri>& entries,
                                                    size_t from, const Ledger& ledger,
                                                    AbortSignal& pause) {
    for (size_t index = from; index < entries.size(); ++index) {
        const FileUri& entry = entries[index];
        if (UriExtension(entry) != ".txt") {
            continue;
        }
        // With no pacing there is no sleep, but the signal is still checked before each file.
        const bool paused =
            setup_.pacing.count() > 0 ? pause.SleepFor(setup_.pacing) : !pause.aborted();
        if (!paused) {
            break;  // aborted; the caller sees it
        }
        const Result<int64_t> size = FileSize(entry.path);
        if (!size) {
            LogLine(size.error().text);
            // A file whose size cannot be read is handed on for upload rather than skipped, so
            // ProcessFile settles what becomes of it.
            return {index, std::nullopt};
        }
        const auto known = ledger.find(entry.path);
        // Only the size is compared: a file recorded with 120 bytes is skipped at 120 and uploaded
        // at 121.
        if (known == ledger.end() || known->second != *size) {
            return {index, *size};
        }
        statusFromWorker(QStringLiteral("Skipping: ") + QString::fromStdString(UriName(entry)));
    }
    return {entries.size(), std::nullopt};
}

void UploadBatch::statusFromWorker(const QString& text) {
    const std::lock_guard lock(statusMutex_);
    pendingStatus_ = text;
    if (statusQueued_) {
        return;  // the queued update will deliver the newest text
    }
    // Set under the lock together with the text. Three skips before the GUI thread gets round to
    // it make one queued call, which shows the third name.
    statusQueued_ = true;
    QMetaObject::invokeMethod(
        &receiver_, [this] { deliverPendingStatus(); }, Qt::QueuedConnection);
}

// Called both from the queue and directly by Run; whichever comes first clears statusQueued_, and
// the other returns unless a newer text has arrived. The handler is called outside the lock, so it
// cannot hold up the worker.
void UploadBatch::deliverPendingStatus() {
    QString text;
    {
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
