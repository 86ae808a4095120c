#pragma once

#include <QWidget>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/AbortSignal.h"
#include "core/files/FileUri.h"
#include "core/upload/Ledger.h"
#include "ui/pages/Page.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vendlore {

// The upload page: uploads every new or changed mail file of the DiscardMail folder, with
// progress, and keeps the ledger of what went up.
QWidget* processScreen(const PageContext& context);

class ProcessPage : public QWidget {
    Q_OBJECT

public:
    explicit ProcessPage(PageContext context, QWidget* parent = nullptr);

private:
    void runBatch();
    void reset();
    void setCsv(bool checked);

    // The next mail file to upload from `from` on (entries.size() when none), with its size
    // when it could be read.
    struct NextUpload {
        size_t index;
        std::optional<int64_t> size;
    };

    // One batch; false when it stopped on an error (already shown) or the client is closing.
    bool uploadFolder();
    // Each: nothing when the client is closing meanwhile.
    std::optional<std::string> deriveClientId();
    std::optional<Result<std::vector<FileUri>>> listMailFolder(const std::string& folderText);
    std::optional<bool> uploadMail(const FileUri& entry, const std::string& apikey);
    // Runs on a worker: pauses before each mail file and skips those the ledger holds unchanged.
    NextUpload findNextUpload(const std::vector<FileUri>& entries, size_t from,
                              const Ledger& ledger, AbortSignal& pause) const;
    // From the worker: shows `text` in the status label on the GUI thread.
    void showFromWorker(const QString& text) const;
    // On the GUI thread: shows the worker's newest text if it is not shown yet.
    void showPendingStatus() const;
    void finishBatch();
    void showError(const std::string& text);

    PageContext context_;
    QProgressBar* pbar_;
    QLabel* fileText_;
    QCheckBox* csvCheck_;
    bool csv_;
    double fileCount_ = 0;
    double totalFiles_ = 0;
    bool success_ = true;
    mutable std::mutex statusMutex_;  // guards the two below, shared with the worker
    mutable QString pendingStatus_;
    mutable bool statusUpdateQueued_ = false;
};

}  // namespace vendlore
