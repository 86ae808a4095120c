#include "ui/pages/ProcessPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/log/LineLogger.h"
#include "platform/Autostart.h"
#include "platform/Dialogs.h"
#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"
#include "platform/UploadBatch.h"
#include "ui/pages/Inset.h"

namespace vendlore {

QWidget* processScreen(const PageContext& context) {
    return new ProcessPage(context);
}

ProcessPage::~ProcessPage() {
    if (batch_ != nullptr) {
        batch_->Abort();  // it reports to this page, so nothing more may reach it
    }
}

ProcessPage::ProcessPage(PageContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      pbar_(new QProgressBar),
      fileText_(new QLabel(QStringLiteral("Uploading"))),
      csvCheck_(new QCheckBox(QStringLiteral("Convert to CSV files"))),
      autostartCheck_(new QCheckBox(QStringLiteral("Start with the desktop session"))),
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
    autostartCheck_->setObjectName(QStringLiteral("autostartCheck"));
    autostartCheck_->setChecked(AutostartEnabled(context_.autostart));
    connect(autostartCheck_, &QCheckBox::toggled, this, &ProcessPage::setAutostart);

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
    stack->addWidget(Inset(autostartCheck_));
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

void ProcessPage::setAutostart(bool checked) {
    if (Status changed = SetAutostart(context_.autostart, checked)) {
        ShowError(context_.window, *changed);
    }
    // What the desktop session will find, whatever was asked for.
    const QSignalBlocker quiet(autostartCheck_);
    autostartCheck_->setChecked(AutostartEnabled(context_.autostart));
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
    const QPointer<ProcessPage> alive(this);
    pbar_->setValue(0);
    UploadBatchSetup setup{
        context_.window, context_.preferences, context_.upload,        context_.pacing,
        context_.appId,  context_.machineId,   context_.clientVersion, csv_};
    UploadBatchEvents events;
    events.warning = [this](const Error& error) { ShowError(context_.window, error); };
    events.started = [this](int maximum) {
        pbar_->setRange(0, maximum);
        pbar_->show();
        fileText_->show();
    };
    events.status = [this](const QString& text) { fileText_->setText(text); };
    events.progress = [this](int value) { pbar_->setValue(value); };
    UploadBatch batch(std::move(setup), std::move(events));
    batch_ = &batch;
    const UploadBatchOutcome outcome = batch.Run();
    if (!alive) {
        return;  // the page went away; its destructor ended the batch
    }
    batch_ = nullptr;
    switch (outcome.end) {
        case UploadBatchOutcome::End::Aborted: return;  // the client is closing
        case UploadBatchOutcome::End::Failed:
            showError(outcome.error ? outcome.message + ": " + outcome.error->text
                                    : outcome.message);
            if (outcome.stage == UploadBatchOutcome::Stage::Upload) {
                pbar_->hide();
                fileText_->hide();
            }
            return;
        case UploadBatchOutcome::End::Done: break;
    }
    pbar_->setValue(pbar_->maximum());
    ShowInformation(context_.window, QStringLiteral("Uploaded"),
                    QStringLiteral("All files have been successfully processed"));
    pbar_->hide();
    pbar_->setValue(0);
    fileText_->hide();
}

}  // namespace vendlore
