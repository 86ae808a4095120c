#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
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

struct UploadBatchOutcome {
    enum class End { Done, Failed, Aborted };
    // Where a failure happened: before the first file, uploading one, or storing the ledger.
    enum class Stage { Setup, Upload, Store };

    End end = End::Done;
    Stage stage = Stage::Setup;
    std::string message;         // of the first failure
    std::optional<Error> error;  // its cause, when it has one
    int uploaded = 0;
};

// Uploads every new or changed ".txt" file of the mail folder, pausing before each, and stores
// the ledger of what went up once all are up. A failure stops the batch and keeps the stored
// ledger as it was. The blocking steps run on a worker through RunBlocking, so Run is called on
// the GUI thread and the event loop goes on meanwhile. It lives in the toolkit layer because the
// folder, the ledger and the waiting are all the toolkit's (preferences, file URIs, RunBlocking).
class UploadBatch {
public:
    UploadBatch(UploadBatchSetup setup, UploadBatchEvents events);
    UploadBatch(const UploadBatch&) = delete;
    UploadBatch& operator=(const UploadBatch&) = delete;

    UploadBatchOutcome Run();

    // From the GUI thread while Run waits: the step under way is cut short, no event follows and
    // Run returns Aborted. The ledger is not stored.
    void Abort();

private:
    struct NextUpload {
        size_t index;
        std::optional<int64_t> size;
    };

    bool setupAndList(UploadBatchOutcome& outcome, std::string& apikey,
                      std::vector<FileUri>& entries, Ledger& ledger);
    // Runs on a worker: pauses before each mail file and skips those the ledger holds unchanged.
    NextUpload findNextUpload(const std::vector<FileUri>& entries, size_t from,
                              const Ledger& ledger, AbortSignal& pause);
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
