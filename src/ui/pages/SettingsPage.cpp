#include "ui/pages/SettingsPage.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>

#include "core/upload/BatchPlan.h"
#include "platform/desktop/Dialogs.h"
#include "platform/files/FileUris.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "ui/widgets/ExactTextEdit.h"
#include "ui/widgets/Inset.h"

namespace vendlore {
namespace {

constexpr int kEntryRows = 3;
const QString kSubPath = QStringLiteral("/Portalarium/Shroud of the Avatar/DiscardedMail");

const QString kHelpText = QStringLiteral(
    "1) Launch the game\n2) Go to the Options Menu\n3) Click the Cog in upper Right corner\n"
    "4) Configure Data Path\n5) Copy text in the \"New:\" field\n6) Hit the \"Cancel\" button\n"
    "7) Paste the text in the \"DiscardMail Folder\" field below");

struct FolderStatus {
    QString text;
    QString detail;  // why a folder could not be read
};

// Counts the entries the upload batch takes for mail files. Listing a folder can take long (a
// network drive), so this runs on a worker.
FolderStatus DescribeMailFolder(const std::string& folderUri) {
    const FolderStatus missing{
        QStringLiteral("This folder does not exist yet \u2014 check the data path"), {}};
    const Result<ParsedUri> folder = ParseUri(folderUri);
    if (!folder) {
        return missing;
    }
    const Result<std::vector<FileUri>> listing = ListFolder(*folder);
    if (listing) {
        const auto mails = std::count_if(listing->begin(), listing->end(), IsMailFile);
        return {QStringLiteral("%1 mail files found").arg(mails), {}};
    }
    struct stat info {};
    if (::stat(folder->path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return missing;
    }
    return {QStringLiteral("This folder cannot be read"),
            QString::fromStdString(listing.error().text)};
}

// The checks' own threads. Never destroyed on purpose: the application waits for its global pool
// when it ends, and a listing stuck on an unreachable drive must not hold up the client's exit.
QThreadPool* FolderCheckPool() {
    static auto* pool = new QThreadPool;
    return pool;
}

// Where the chooser starts: the data path of the stored folder when it is there, else home.
QString ChooserStart(const QString& storedUri) {
    const Result<ParsedUri> folder = ParseUri(storedUri.toStdString());
    if (folder) {
        QString dataPath = QString::fromStdString(folder->path);
        if (dataPath.endsWith(kSubPath)) {
            dataPath.chop(kSubPath.size());
            if (QDir(dataPath).exists()) {
                return dataPath;
            }
        }
    }
    return QDir::homePath();
}

}  // namespace

QWidget* settingsScreen(const PageContext& context) {
    return new SettingsPage(context);
}

SettingsPage::SettingsPage(PageContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      mailInput_(new ExactTextEdit),
      status_(new QLabel) {
    setObjectName(QStringLiteral("settingsPage"));
    mailInput_->setObjectName(QStringLiteral("mailInput"));
    mailInput_->setAccessibleName(QStringLiteral("DiscardMail Folder"));
    mailInput_->setExactText(context_.preferences->String(kMailDirKey));
    mailInput_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mailInput_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mailInput_->setTabChangesFocus(true);
    const int rowHeight = mailInput_->fontMetrics().lineSpacing();
    mailInput_->setFixedHeight(kEntryRows * rowHeight + 2 * mailInput_->frameWidth() +
                               static_cast<int>(2 * mailInput_->document()->documentMargin()));

    auto* help = new QPushButton(QStringLiteral("Click Here to Find the Folder"));
    help->setObjectName(QStringLiteral("helpButton"));
    connect(help, &QPushButton::clicked, this, &SettingsPage::showHelp);
    auto* label = new QLabel(QStringLiteral("DiscardMail Folder:"));
    label->setBuddy(mailInput_);
    auto* saveButton = new QPushButton(QStringLiteral("Save"));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(saveButton, &QPushButton::clicked, this, &SettingsPage::save);

    auto* browse = new QPushButton(QStringLiteral("Browse\u2026"));
    browse->setObjectName(QStringLiteral("browseButton"));
    browse->setAccessibleName(browse->text());
    browse->setAccessibleDescription(QStringLiteral("Choose the game's data path"));
    connect(browse, &QPushButton::clicked, this, &SettingsPage::chooseDataPath);
    status_->setObjectName(QStringLiteral("folderStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setAccessibleName(QStringLiteral("DiscardMail folder status"));
    // One line whether or not there is a status yet, so the rows below never move.
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing());

    // The entry's row: the chooser beside the entry, the folder's status under it.
    auto* entryRow = new QWidget;
    auto* grid = new QGridLayout(entryRow);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(mailInput_, 0, 0);
    grid->addWidget(browse, 0, 1, Qt::AlignTop);
    grid->addWidget(status_, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    auto* stack = new QVBoxLayout(this);  // its margins are the page's inset
    stack->addWidget(help);
    stack->addWidget(label);
    stack->addWidget(Inset(entryRow));
    stack->addWidget(Inset(saveButton));
    // All the spare height goes below the rows: the entry's row would take a share of it too.
    stack->addStretch(1);

    refreshStatus();
}

void SettingsPage::showHelp() {
    ShowInformation(context_.window, QStringLiteral("Find the DiscardMail Folder"), kHelpText);
}

void SettingsPage::save() {
    const QString typed = mailInput_->exactText();
    if (typed.startsWith(QStringLiteral("file"))) {
        ShowInformation(
            context_.window, QStringLiteral("Folder already set"),
            QStringLiteral("The folder has already been set.\nYou can paste in a new value is "
                           "you need to change it."));
        return;
    }
    QString value = QStringLiteral("file://") + typed +
                    QStringLiteral("/Portalarium/Shroud of the Avatar/DiscardedMail");
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (Status stored = context_.preferences->SetString(kMailDirKey, value)) {
        ShowError(context_.window, *stored);
        return;
    }
    mailInput_->setExactText(value);
    ShowInformation(context_.window, QStringLiteral("DiscardedMail Folder Update"), value);
    refreshStatus();
}

void SettingsPage::chooseDataPath() {
    auto* chooser = new QFileDialog(this, QStringLiteral("Choose the Game's Data Path"),
                                    ChooserStart(context_.preferences->String(kMailDirKey)));
    chooser->setObjectName(QStringLiteral("dataPathChooser"));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    // The path goes into the entry like a pasted one; only "Save" stores it.
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        mailInput_->setExactText(QDir::toNativeSeparators(folder));
        mailInput_->setFocus();
    });
    // Opened from the event queue, as every dialog of the client (see Dialogs.cpp).
    QMetaObject::invokeMethod(chooser, qOverload<>(&QFileDialog::open), Qt::QueuedConnection);
}

void SettingsPage::refreshStatus() {
    delete pendingStatus_;  // its answer would be older than the one asked for now
    const QString stored = context_.preferences->String(kMailDirKey);
    if (stored.isEmpty()) {
        showStatus({}, {});
        return;
    }
    // A worker and a watcher owned by the page: the page never waits, and an answer that
    // arrives after the page was replaced goes nowhere.
    auto* watcher = new QFutureWatcher<FolderStatus>(this);
    pendingStatus_ = watcher;
    connect(watcher, &QFutureWatcher<FolderStatus>::finished, this, [this, watcher] {
        const FolderStatus status = watcher->result();
        showStatus(status.text, status.detail);
        watcher->deleteLater();
    });
    watcher->setFuture(
        QtConcurrent::run(FolderCheckPool(), DescribeMailFolder, stored.toStdString()));
}

void SettingsPage::showStatus(const QString& text, const QString& detail) {
    status_->setText(text);
    status_->setToolTip(detail);
    status_->setAccessibleDescription(detail.isEmpty() ? text
                                                       : text + QStringLiteral(": ") + detail);
}

}  // namespace vendlore
