#include "ui/pages/ProcessPage.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "core/log/LineLogger.h"
#include "core/upload/Ledger.h"
#include "platform/BlockingCall.h"
#include "platform/Dialogs.h"
#include "platform/FileUris.h"
#include "platform/MachineId.h"
#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"
#include "ui/pages/Inset.h"

namespace vendlore {
namespace {

Result<int64_t> FileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return Error{"stat " + path + ": " + std::strerror(errno)};
    }
    return static_cast<int64_t>(info.st_size);
}

}  // namespace

QWidget* processScreen(const PageContext& context) {
    return new ProcessPage(context);
}

ProcessPage::ProcessPage(PageContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      pbar_(new QProgressBar),
      fileText_(new QLabel(QStringLiteral("Uploading"))),
      csvCheck_(new QCheckBox(QStringLiteral("Convert to CSV files"))),
      csv_(context_.preferences->Bool(kCsvKey, false)) {
    setObjectName(QStringLiteral("processPage"));
    pbar_->setObjectName(QStringLiteral("uploadProgress"));
    pbar_->setAccessibleName(QStringLiteral("Upload progress"));
    pbar_->setRange(0, 1);
    pbar_->setValue(0);
    pbar_->setFormat(QStringLiteral("%p%"));
    pbar_->hide();
    fileText_->setObjectName(QStringLiteral("uploadStatus"));
    fileText_->setTextFormat(Qt::PlainText);  // file names come from outside
    fileText_->hide();

    csvCheck_->setObjectName(QStringLiteral("csvCheck"));
    csvCheck_->setChecked(csv_);
    connect(csvCheck_, &QCheckBox::toggled, this, &ProcessPage::setCsv);

    auto* upload = new QPushButton(QStringLiteral("Upload Vendor Data"));
    upload->setObjectName(QStringLiteral("uploadButton"));
    connect(upload, &QPushButton::clicked, this, &ProcessPage::runBatch);
    auto* resetButton = new QPushButton(QStringLiteral("Reset"));
    resetButton->setObjectName(QStringLiteral("resetButton"));
    connect(resetButton, &QPushButton::clicked, this, &ProcessPage::reset);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(upload);
    buttons->addWidget(resetButton);
    buttons->addStretch();

    auto* stack = new QVBoxLayout(this);  // its margins are the page's inset
    stack->addLayout(buttons);
    stack->addWidget(Inset(csvCheck_));
    stack->addWidget(fileText_);
    stack->addWidget(pbar_);
    stack->addStretch();
}

void ProcessPage::setCsv(bool checked) {
    csv_ = checked;
    if (Status stored = context_.preferences->SetBool(kCsvKey, checked)) {
        LogLine(stored->text);  // the choice holds for this page; it is just not remembered
    }
}

void ProcessPage::reset() {
    if (Status removed = context_.preferences->Remove(kLedgerKey)) {
        ShowError(context_.window, *removed);  // the old ledger is still in force
        return;
    }
    ShowInformation(context_.window, QStringLiteral("Reset"),
                    QStringLiteral("Old files will be reprocessed next time"));
}

void ProcessPage::showError(const std::string& text) {
    ShowError(context_.window, Error{text});
}

void ProcessPage::runBatch() {
    fileCount_ = 0;
    success_ = true;
    pbar_->setValue(0);
    if (uploadFolder()) {
        finishBatch();
    }
}

std::optional<std::string> ProcessPage::deriveClientId() {
    const auto machineId = RunBlocking(context_.window, [&] { return context_.machineId(); });
    if (!machineId) {
        return std::nullopt;
    }
    if (!*machineId) {
        showError(machineId->error().text);  // the batch goes on without an identifier
        return std::string();
    }
    return ClientIdentifier(machineId->value(), context_.appId);
}

std::optional<Result<std::vector<FileUri>>> ProcessPage::listMailFolder(
    const std::string& folderText) {
    return RunBlocking(context_.window, [&]() -> Result<std::vector<FileUri>> {
        Result<ParsedUri> folder = ParseUri(folderText);
        if (!folder) {
            return folder.error();
        }
        return ListFolder(*folder);
    });
}

ProcessPage::NextUpload ProcessPage::findNextUpload(const std::vector<FileUri>& entries,
                                                    size_t from, const Ledger& ledger,
                                                    AbortSignal& pause) const {
    for (size_t index = from; index < entries.size(); ++index) {
        const FileUri& entry = entries[index];
        if (UriExtension(entry) != ".txt") {
            continue;
        }
        const bool paused =
            context_.pacing.count() > 0 ? pause.SleepFor(context_.pacing) : !pause.aborted();
        if (!paused) {
            break;  // the client is closing
        }
        const Result<int64_t> size = FileSize(entry.path);
        if (!size) {
            LogLine(size.error().text);
            return {index, std::nullopt};
        }
        const auto known = ledger.find(entry.path);
        if (known == ledger.end() || known->second != *size) {
            return {index, *size};
        }
        showFromWorker(QStringLiteral("Skipping: ") + QString::fromStdString(UriName(entry)));
    }
    return {entries.size(), std::nullopt};
}

void ProcessPage::showFromWorker(const QString& text) const {
    const std::lock_guard lock(statusMutex_);
    pendingStatus_ = text;
    if (statusUpdateQueued_) {
        return;  // the queued update will show the newest text; one wake-up for a run of skips
    }
    statusUpdateQueued_ = true;
    QMetaObject::invokeMethod(
        fileText_, [this] { showPendingStatus(); }, Qt::QueuedConnection);
}

void ProcessPage::showPendingStatus() const {
    const std::lock_guard lock(statusMutex_);
    if (statusUpdateQueued_) {
        fileText_->setText(pendingStatus_);
        statusUpdateQueued_ = false;
    }
}

std::optional<bool> ProcessPage::uploadMail(const FileUri& entry, const std::string& apikey) {
    ++fileCount_;
    fileText_->setText(QStringLiteral("Uploading: ") + QString::fromStdString(UriName(entry)));
    UploadOptions upload = context_.upload;
    AbortSignal abort;
    upload.http.abort = &abort;
    const bool csv = csv_;
    const auto outcome = RunBlocking(
        context_.window,
        [&] { return ProcessFile(entry, apikey, context_.clientVersion, csv, upload); }, &abort);
    if (!outcome) {
        return std::nullopt;
    }
    if (!outcome->ok()) {
        showError(outcome->msg + ": " + outcome->err->text);
        pbar_->hide();
        fileText_->hide();
        success_ = false;
        return false;
    }
    return true;
}

bool ProcessPage::uploadFolder() {
    const QPointer<ProcessPage> alive(this);
    const QString mailDir = context_.preferences->String(kMailDirKey);
    if (mailDir.isEmpty()) {
        showError("the DiscardMail folder is not set: set it on the Settings page first");
        return false;
    }
    const std::optional<std::string> apikey = deriveClientId();
    if (!apikey || !alive) {
        return false;  // the client is closing
    }
    Ledger ledger = ReadLedger(context_.preferences->String(kLedgerKey).toStdString());

    const std::string folderText = mailDir.toStdString();
    const auto listing = listMailFolder(folderText);
    if (!listing || !alive) {
        return false;
    }
    if (!*listing) {
        showError("cannot read the DiscardMail folder " + folderText + ": " +
                  listing->error().text);
        return false;
    }
    const std::vector<FileUri>& entries = listing->value();
    totalFiles_ = static_cast<double>(entries.size());
    pbar_->setRange(0, std::max(1, static_cast<int>(entries.size())));
    pbar_->show();
    fileText_->show();

    size_t from = 0;
    while (true) {
        // The pauses and the skipped files stay on the worker; only uploads come back here.
        AbortSignal pause;
        const auto next = RunBlocking(
            context_.window, [&] { return findNextUpload(entries, from, ledger, pause); }, &pause);
        if (!next || !alive) {
            return false;
        }
        // The worker may finish before its queued update is delivered; the label must not lag
        // behind the bar.
        showPendingStatus();
        if (next->index == entries.size()) {
            break;
        }
        const std::optional<bool> uploaded = uploadMail(entries[next->index], *apikey);
        if (!uploaded || !alive || !*uploaded) {
            return false;
        }
        if (next->size) {
            ledger[entries[next->index].path] = *next->size;
        }
        pbar_->setValue(static_cast<int>(fileCount_));
        from = next->index + 1;
    }
    if (Status stored = context_.preferences->SetString(
            kLedgerKey, QString::fromStdString(EncodeLedger(ledger)))) {
        LogLine(stored->text);
        showError(stored->text);
        return false;
    }
    return true;
}

void ProcessPage::finishBatch() {
    pbar_->setValue(pbar_->maximum());
    ShowInformation(context_.window, QStringLiteral("Uploaded"),
                    QStringLiteral("All files have been successfully processed"));
    pbar_->hide();
    pbar_->setValue(0);
    fileText_->hide();
}

}  // namespace vendlore
