// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/pages/ProcessPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "core/log/LineLogger.h"
#include "platform/desktop/Dialogs.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "platform/system/Autostart.h"
#include "services/upload/AutoUploader.h"
#include "services/upload/LastUpload.h"
#include "services/upload/UploadBatch.h"
#include "services/upload/UploadQueue.h"
#include "services/upload/UploadTexts.h"
#include "ui/widgets/Inset.h"
#include "ui/widgets/LinkLabel.h"

namespace vendlore {
namespace {

// Says that there is no folder to upload from yet, with the way to the page that sets it;
// nothing once a folder is stored.
QWidget* MakeNoFolderLine(const PageContext& context) {
    // The null return tells the constructor to add no row. This is read once, when the page is
    // built, so storing a folder later does not remove a line already made.
    if (!context.preferences->String(kMailDirKey).isEmpty()) {
        return nullptr;
    }
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("noFolderLine"));
    auto* text = new QLabel(QStringLiteral("The DiscardMail folder is not set yet."));
    text->setObjectName(QStringLiteral("noFolderText"));
    auto* link = new LinkLabel(QStringLiteral("Set the Mail Folder\u2026"));
    link->setObjectName(QStringLiteral("setFolderLink"));
    // Captures a copy of the function and uses the line as context, so the connection ends with
    // the line. The check matters because calling an empty std::function throws.
    QObject::connect(link, &LinkLabel::activated, line, [showPage = context.showPage] {
        if (showPage) {
            showPage(QStringLiteral("settings"));
        }
    });
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(text);
    row->addWidget(link);
    row->addStretch();
    return line;
}

}  // namespace

// The page starts without a parent, so the caller has to place it in a widget or delete it.
QWidget* processScreen(const PageContext& context) {
    return new ProcessPage(context);
}

ProcessPage::~ProcessPage() {
    // Its batches report to this page, so nothing more may reach it.
    if (context_.uploads != nullptr) {
        // The queue is picked by hand here because uploads() would create one just to abort it.
        context_.uploads->Abort(this);
    } else if (ownUploads_) {
        ownUploads_->Abort(this);
    }
}

// Prefers the process's shared queue and otherwise makes the page's own on first use. That one is
// destroyed with the page, so the reference must not be kept beyond it.
UploadQueue& ProcessPage::uploads() {
    if (context_.uploads != nullptr) {
        return *context_.uploads;
    }
    if (!ownUploads_) {
        ownUploads_ = std::make_unique<UploadQueue>();
    }
    return *ownUploads_;
}

// The parameter is moved into context_, so everything after that reads the member. The initialiser
// of csv_ does too, which requires context_ to be declared before it in the class.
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
    // A range of 0 to 0 would turn the bar into a busy indicator, so 0 to 1 stands in until a
    // batch reports its size.
    pbar_->setRange(0, 1);
    pbar_->setValue(0);
    pbar_->setFormat(QStringLiteral("%p%"));
    pbar_->hide();
    fileText_->setObjectName(QStringLiteral("uploadStatus"));
    fileText_->setTextFormat(Qt::PlainText);  // file names come from outside
    fileText_->hide();

    csvCheck_->setObjectName(QStringLiteral("csvCheck"));
    // Set before the signal is connected, so that showing the stored choice does not write it
    // back.
    csvCheck_->setChecked(csv_);
    connect(csvCheck_, &QCheckBox::toggled, this, &ProcessPage::setCsv);
    autostartCheck_->setObjectName(QStringLiteral("autostartCheck"));
    // Also set before connecting; otherwise opening the page could run setAutostart.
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
    if (QWidget* noFolder = MakeNoFolderLine(context_)) {
        stack->addWidget(noFolder);
    }
    // Both pointers are null when the context has no uploader, and they go to Inset as they are.
    const auto [autoUploadCheck, autoUploadStatus] = makeAutoUpload();
    autoUploadStatus_ = autoUploadStatus;
    stack->addWidget(Inset({csvCheck_, autoUploadCheck, autoUploadStatus, autostartCheck_}));
    stack->addWidget(fileText_);
    stack->addWidget(pbar_);
    stack->addWidget(makeLastUpload());
    stack->addStretch();
    // Needs autoUploadStatus_, so it comes after makeAutoUpload. Later style and font changes
    // repeat it through changeEvent.
    indentAutoUploadStatus();
}

// The box and, below it, the line that tells how the last automatic batch went. Both follow the
// uploader, which outlives the page: pages are built anew on every selection.
std::pair<QCheckBox*, QLabel*> ProcessPage::makeAutoUpload() {
    AutoUploader* uploader = context_.autoUpload;
    if (uploader == nullptr) {
        return {nullptr, nullptr};
    }
    auto* check = new QCheckBox(QStringLiteral("Upload new mail automatically"));
    check->setObjectName(QStringLiteral("autoUploadCheck"));
    check->setChecked(uploader->enabled());
    connect(check, &QCheckBox::toggled, uploader, &AutoUploader::setEnabled);
    // The box is the context object, so this connection ends with the box while the uploader lives
    // on.
    connect(uploader, &AutoUploader::enabledChanged, check, [check](bool on) {
        // Without the blocker, setChecked would emit toggled and send the uploader's own change
        // back to it through setEnabled.
        const QSignalBlocker quiet(check);
        check->setChecked(on);
    });
    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("autoUploadStatus"));
    status->setAccessibleName(QStringLiteral("Automatic upload status"));
    status->setTextFormat(Qt::PlainText);  // server messages and paths come from outside
    status->setWordWrap(true);
    // Captures the pointers by value because the connection uses it after this method has
    // returned. It is called once for the present state and then on each change.
    const auto showState = [uploader, status] {
        status->setText(uploader->statusLine());
        status->setToolTip(uploader->statusDetails());  // the technical cause, second
        status->setVisible(!status->text().isEmpty());
    };
    showState();
    connect(uploader, &AutoUploader::stateChanged, status, showState);
    return {check, status};
}

// Uses the context's record of the last batch or makes one that lives as long as the page, then
// keeps a line in step with it.
QLabel* ProcessPage::makeLastUpload() {
    const LastUpload* last = context_.lastUpload;
    if (last == nullptr) {
        // The record is built on the queue, so without a shared one this call already creates the
        // page's own, before any upload is asked for.
        ownLastUpload_ = std::make_unique<LastUpload>(uploads(), context_.autoUpload);
        last = ownLastUpload_.get();
    }
    auto* line = new QLabel;
    line->setObjectName(QStringLiteral("lastUpload"));
    line->setAccessibleName(QStringLiteral("Last upload"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    const auto show = [last, line] {
        line->setText(last->line());
        line->setToolTip(last->details());
        line->setVisible(!line->text().isEmpty());
    };
    show();
    connect(last, &LastUpload::changed, line, show);
    return line;
}

// The status line starts where the box's text does, so it reads as the box's own.
void ProcessPage::indentAutoUploadStatus() {
    if (autoUploadStatus_ == nullptr) {
        return;
    }
    const QStyle* look = style();
    // The indent is the indicator's width plus its gap to the label: 16 and 6 pixels give 22. The
    // CSV box, which always exists, is measured for it.
    autoUploadStatus_->setIndent(
        look->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, csvCheck_) +
        look->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, csvCheck_));
}

void ProcessPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        indentAutoUploadStatus();  // the indicator grows with the scale
    }
}

void ProcessPage::setCsv(bool checked) {
    // Set before storing, so the next batch follows the box even if the preference cannot be
    // written.
    csv_ = checked;
    // A Status that tests true carries an error, so this branch is the failure.
    if (Status stored = context_.preferences->SetBool(kCsvKey, checked)) {
        LogLine(stored->text);  // the choice holds for this page; it is just not remembered
    }
}

void ProcessPage::setAutostart(bool checked) {
    if (Status changed = SetAutostart(context_.autostart, checked)) {
        const char* text = checked ? "Could not set Vendlore to start with the desktop session. "
                                     "Show the details for why, then try again."
                                   : "Could not stop Vendlore from starting with the desktop "
                                     "session. Show the details for why, then try again.";
        ShowError(context_.window, Error{text}, QString::fromStdString(changed->text));
    }
    // What the desktop session will find, whatever was asked for.
    const QSignalBlocker quiet(autostartCheck_);
    // The box is set from the actual state with its signal blocked. If switching on failed, it
    // goes back to unticked without setAutostart running again to switch off.
    autostartCheck_->setChecked(AutostartEnabled(context_.autostart));
}

// Removes only the ledger of uploaded mails; the CSV choice and the stored folder stay. The early
// return keeps the success message from following a failed removal.
void ProcessPage::reset() {
    if (Status removed = context_.preferences->Remove(kLedgerKey)) {
        // The old ledger is still in force.
        ShowError(context_.window,
                  Error{"Could not forget which mails went up, so old files are still skipped. "
                        "Show the details for why, then press Reset again."},
                  QString::fromStdString(removed->text));
        return;
    }
    ShowInformation(context_.window, QStringLiteral("Reset"),
                    QStringLiteral("Old files will be reprocessed next time"));
}

// The file processor's failures read as it words them; the batch's own sentences come plain,
// with the cause behind "Show Details...".
void ProcessPage::showFailure(const UploadBatchOutcome& outcome) {
    // With a plain message and an error, the message is the headline and the cause goes into the
    // details. In all other cases the cause itself is the headline and there are no details.
    if (HasPlainMessage(outcome) && outcome.error) {
        ShowError(context_.window, Error{outcome.message}, FailureCause(outcome));
    } else {
        ShowError(context_.window, Error{FailureCause(outcome).toStdString()});
    }
}

// Only queues the batch and returns; the bar, the status text and the dialogs are driven later by
// the callbacks. They all capture the page, which is why the destructor aborts its requests.
void ProcessPage::runBatch() {
    UploadRequest request;
    // Made when the batch's turn comes: it may wait for an automatic batch to end.
    request.setup = [this] {
        // Values are read when the batch starts, not at the click, so a CSV box changed while the
        // batch waits still counts. The bar is also cleared only now.
        pbar_->setValue(0);
        return UploadBatchSetup{
            context_.window, context_.preferences, context_.upload,        context_.pacing,
            context_.appId,  context_.machineId,   context_.clientVersion, csv_};
    };
    request.events.warning = [this](const Error& error) { ShowError(context_.window, error); };
    // The bar and the text stay hidden until the batch knows its maximum, so a batch that ends
    // before this event never shows them.
    request.events.started = [this](int maximum) {
        pbar_->setRange(0, maximum);
        pbar_->show();
        fileText_->show();
    };
    request.events.status = [this](const QString& text) { fileText_->setText(text); };
    request.events.progress = [this](int value) { pbar_->setValue(value); };
    request.finished = [this](const UploadBatchOutcome& outcome) { showOutcome(outcome); };
    // Passing the page as owner is what lets Abort(this) find this request again.
    uploads().Request(this, std::move(request));
}

void ProcessPage::showOutcome(const UploadBatchOutcome& outcome) {
    switch (outcome.end) {
        // Returns without a dialog or any change to the widgets.
        case UploadBatchOutcome::End::Aborted: return;  // the client is closing
        case UploadBatchOutcome::End::Failed:
            showFailure(outcome);
            // Only a failure in the Upload stage hides the bar and the text; one from another
            // stage leaves them as they were.
            if (outcome.stage == UploadBatchOutcome::Stage::Upload) {
                pbar_->hide();
                fileText_->hide();
            }
            return;
        case UploadBatchOutcome::End::Done: break;
    }
    // Filled before the message, so the bar reads 100% when success is announced. It is hidden and
    // set back to 0 after the call, ready for the next batch.
    pbar_->setValue(pbar_->maximum());
    ShowInformation(context_.window, QStringLiteral("Uploaded"),
                    QStringLiteral("All files have been successfully processed"));
    pbar_->hide();
    pbar_->setValue(0);
    fileText_->hide();
}

}  // namespace vendlore
