// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/AbortSignal.h"
#include "core/Error.h"
#include "core/files/FileUri.h"
#include "core/receipts/ProcessFile.h"
#include "core/upload/Ledger.h"

class QWidget;

namespace vendlore {

class Preferences;

// When a batch stores the ledger of what went up.
enum class LedgerWrites {
    // Once, after a batch without failure: a failure keeps the stored ledger as it was.
    AtEnd,
    // After each file the service accepted, so that a long batch cut short resends nothing;
    // a file whose size or modification time changed while it went up is left out, to go
    // again in the next batch.
    EachFile,
};

// What one batch needs from the running client.
struct UploadBatchSetup {
    QWidget* window = nullptr;           // its input is held while a step runs on a worker
    Preferences* preferences = nullptr;  // the mail folder, and the ledger read and stored
    UploadOptions upload = UploadOptions::FromBuild();
    std::chrono::milliseconds pacing{1000};  // the pause before each mail file
    std::string appId;                       // keys the client identifier
    std::function<Result<std::string>()> machineId;
    std::string clientVersion;
    bool csv = false;
    LedgerWrites ledgerWrites = LedgerWrites::AtEnd;
    // Asked on the GUI thread before each upload; true: the file is still being written, and
    // it is passed over without an upload or a ledger entry. Empty: nothing is.
    std::function<bool(const std::string& path)> beingWritten{};
};

// What a batch reports while it runs, each on the GUI thread; any may be empty.
struct UploadBatchEvents {
    std::function<void(const Error&)> warning;        // the batch goes on after it
    std::function<void(int maximum)> started;         // the folder is listed
    std::function<void(const QString& text)> status;  // "Skipping: <name>" / "Uploading: <name>"
    std::function<void(int value)> progress;          // files uploaded so far
    // Before each upload: the file's place among the listing's ".txt" entries, from 1.
    std::function<void(int place, int mailFiles)> uploading;
};

// What a batch says when no mail folder is stored, and what an automatic upload shows then.
inline constexpr char kFolderNotSetText[] =
    "The DiscardMail folder is not set. Set it on the Settings page first.";

// What a failed batch ran into, in the terms a user can act on.
enum class UploadTrouble {
    None,
    FolderNotSet,
    FolderUnreadable,
    MailUnreadable,
    SideFile,     // the CSV file beside a mail
    Unreachable,  // no connection to the service
    Certificate,  // the secure connection failed
    TimedOut,
    SendFailed,  // the exchange broke off for another reason
    Refused,     // the service answered with another status than 200
    Busy,        // 429 or 503: the service asks to come back later
    NotNoted,    // the ledger could not be stored
};

struct UploadBatchOutcome {
    enum class End { Done, Failed, Aborted };
    // Where a failure happened: before the first file, uploading one, or storing the ledger.
    enum class Stage { Setup, Upload, Store };

    End end = End::Done;
    Stage stage = Stage::Setup;
    std::string message;         // of the first failure
    std::optional<Error> error;  // its cause, when it has one
    int uploaded = 0;
    // A refusal by the service (Stage::Upload): its status and Retry-After header, as sent.
    long status = 0;
    std::string retryAfter{};
    UploadTrouble trouble = UploadTrouble::None;
    // After a failure while uploading or storing: the mail files the stored ledger does not hold
    // as they are, which the next batch sends. -1: not counted.
    int left = -1;
};

// Uploads every new or changed ".txt" file of the mail folder, pausing before each, and stores
// the ledger of what went up as the setup says: once all are up, or after each. A failure stops
// the batch. The blocking steps run on a worker through RunBlocking, so Run is called on
// the GUI thread and the event loop goes on meanwhile. It is a service over the platform's
// preferences, file URIs and RunBlocking.
class UploadBatch {
public:
    UploadBatch(UploadBatchSetup setup, UploadBatchEvents events);
    UploadBatch(const UploadBatch&) = delete;
    UploadBatch& operator=(const UploadBatch&) = delete;

    UploadBatchOutcome Run();

    // From the GUI thread while Run waits: the step under way is cut short, no event follows and
    // Run returns Aborted. The ledger is not stored (with LedgerWrites::EachFile, what the
    // service accepted before is stored already).
    void Abort();

private:
    // What tells one version of a file from another.
    struct FileStamp {
        int64_t size = 0;
        std::filesystem::file_time_type modified;
        bool operator==(const FileStamp&) const = default;
    };
    struct NextUpload {
        size_t index;
        std::optional<FileStamp> stamp;
    };
    struct Uploaded {
        ProcessOutcome outcome;
        Status stored;  // why the ledger could not be stored after it
    };

    bool setupAndList(UploadBatchOutcome& outcome, std::string& apikey,
                      std::vector<FileUri>& entries, Ledger& ledger);
    // Runs on a worker: pauses before each mail file and skips those the ledger holds unchanged.
    NextUpload findNextUpload(const std::vector<FileUri>& entries, size_t from,
                              const Ledger& ledger, AbortSignal& pause);
    // Runs on a worker: uploads the file and, once the service accepted it, notes it in the
    // ledger.
    Uploaded upload(const FileUri& entry, const std::optional<FileStamp>& before,
                    const std::string& apikey, Ledger& ledger, AbortSignal& abort);
    // Before an upload: false for a file still being written, which waits for the next batch.
    bool announceUpload(const FileUri& entry, int place, int mailFiles);
    // Counts an accepted upload; the batch's outcome when the file was refused or the ledger
    // could not be stored.
    std::optional<UploadBatchOutcome> countUpload(const Uploaded& result, int& uploaded);
    // After the last file: the ledger stored when it is written at the end, and the outcome.
    UploadBatchOutcome finish(const Ledger& ledger, int uploaded);
    // A failure while uploading or storing, with the mail files it leaves counted (on a
    // worker); Aborted when the batch is aborted meanwhile.
    UploadBatchOutcome withMailLeft(UploadBatchOutcome failed, const std::vector<FileUri>& entries);
    static int CountMailLeft(const std::vector<FileUri>& entries, const Ledger& stored);
    static Result<FileStamp> StampOf(const std::string& path);
    // From the worker: the newest text goes to the GUI thread, one wake-up for a run of skips.
    void statusFromWorker(const QString& text);
    void deliverPendingStatus();
    // Runs `work` through RunBlocking with `signal` as the abort in force; nothing when aborted.
    template <typename F>
    auto blocking(F&& work, AbortSignal& signal);

    UploadBatchSetup setup_;
    UploadBatchEvents events_;
    bool aborted_ = false;
    AbortSignal* current_ = nullptr;  // the abort of the step under way
    QObject receiver_;                // queued status updates die with the batch
    std::mutex statusMutex_;          // guards the two below, shared with the worker
    QString pendingStatus_;
    bool statusQueued_ = false;
};

}  // namespace vendlore
