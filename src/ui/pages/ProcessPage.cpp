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
#include "platform/Preferences.h"

namespace vendlore {
namespace {

const QString kMailDirKey = QStringLiteral("MailDir");
const QString kLedgerKey = QStringLiteral("ProcessedFiles");
const QString kCsvKey = QStringLiteral("CSV");

Result<int64_t> FileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return Error{"stat " + path + ": " + std::strerror(errno)};
    }
    return static_cast<int64_t>(info.st_size);
}

QWidget* Inset(QWidget* child) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->addWidget(child);
    return holder;
}

}  // namespace

QWidget* processScreen(const PageContext& context) { return new ProcessPage(context); }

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
    context_.preferences->SetBool(kCsvKey, checked);
}

void ProcessPage::reset() {
    context_.preferences->Remove(kLedgerKey);
    ShowInformation(context_.window, QStringLiteral("Reset"),
                    QStringLiteral("Old files will be reprocessed next time"));
}

void ProcessPage::showError(const std::string& text) { ShowError(context_.window, Error{text}); }

void ProcessPage::runBatch() {
    fileCount_ = 0;
    success_ = true;
    pbar_->setValue(0);
    if (uploadFolder()) {
        finishBatch();
    }
}

bool ProcessPage::uploadFolder() {
    const QPointer<ProcessPage> alive(this);
    const QString mailDir = context_.preferences->String(kMailDirKey);
    if (mailDir.isEmpty()) {
        showError("the DiscardMail folder is not set: set it on the Settings page first");
        return false;
    }
    std::string apikey;
    const auto machineId = RunBlocking([&] { return context_.machineId(); });
    if (!machineId || !alive) {
        return false;
    }
    if (*machineId) {
        apikey = ClientIdentifier(machineId->value(), context_.appId);
    } else {
        showError(machineId->error().text);  // the batch goes on without an identifier
    }
    Ledger ledger = ReadLedger(context_.preferences->String(kLedgerKey).toStdString());

    const std::string folderText = mailDir.toStdString();
    const auto listing = RunBlocking([&]() -> Result<std::vector<FileUri>> {
        Result<ParsedUri> folder = ParseUri(folderText);
        if (!folder) {
            return folder.error();
        }
        return ListFolder(*folder);
    });
    if (!listing || !alive) {
        return false;
    }
    if (!*listing) {
        showError("cannot read the DiscardMail folder " + folderText + ": " + listing->error().text);
        return false;
    }
    const std::vector<FileUri>& entries = listing->value();
    totalFiles_ = static_cast<double>(entries.size());
    pbar_->setRange(0, std::max(1, static_cast<int>(entries.size())));
    pbar_->show();
    fileText_->show();

    for (const FileUri& entry : entries) {
        if (UriExtension(entry) != ".txt") {
            continue;
        }
        AbortSignal pause;
        const auto size = RunBlocking(
            [&] {
                pause.SleepFor(context_.pacing);
                return FileSize(entry.path);
            },
            &pause);
        if (!size || !alive) {
            return false;
        }
        if (!*size) {
            LogLine(size->error().text);
        }
        const QString name = QString::fromStdString(UriName(entry));
        const auto known = ledger.find(entry.path);
        if (*size && known != ledger.end() && known->second == size->value()) {
            fileText_->setText(QStringLiteral("Skipping: ") + name);
            continue;
        }
        ++fileCount_;
        fileText_->setText(QStringLiteral("Uploading: ") + name);
        UploadOptions upload = context_.upload;
        AbortSignal abort;
        upload.http.abort = &abort;
        const bool csv = csv_;
        const auto outcome = RunBlocking(
            [&] { return ProcessFile(entry, apikey, context_.clientVersion, csv, upload); }, &abort);
        if (!outcome || !alive) {
            return false;
        }
        if (!outcome->ok()) {
            showError(outcome->msg + ": " + outcome->err->text);
            pbar_->hide();
            fileText_->hide();
            success_ = false;
            return false;
        }
        if (*size) {
            ledger[entry.path] = size->value();
        }
        pbar_->setValue(static_cast<int>(fileCount_));
    }
    if (Status stored = context_.preferences->SetString(kLedgerKey, QString::fromStdString(EncodeLedger(ledger)))) {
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
