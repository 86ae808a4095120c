// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/pages/SettingsPage.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/upload/MailFolder.h"
#include "platform/desktop/Dialogs.h"
#include "platform/files/FileUris.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "platform/system/GameDataPlaces.h"
#include "ui/pages/DataPathOffers.h"
#include "ui/pages/MailFolderStatus.h"
#include "ui/widgets/ExactTextEdit.h"
#include "ui/widgets/Inset.h"

namespace vendlore {
namespace {

constexpr int kEntryRows = 3;

const QString kHelpText = QStringLiteral(
    "1) Launch the game\n2) Go to the Options Menu\n3) Click the Cog in upper Right corner\n"
    "4) Configure Data Path\n5) Copy text in the \"New:\" field\n6) Hit the \"Cancel\" button\n"
    "7) Paste the text in the \"DiscardMail Folder\" field below");

// Where the chooser starts: the data path of the stored folder when it is there, else home.
QString ChooserStart(const QString& storedUri) {
    const Result<ParsedUri> folder = ParseUri(storedUri.toStdString());
    if (folder) {
        const QString dataPath = QString::fromStdString(DataPathFor(folder->path));
        if (!dataPath.isEmpty() && QDir(dataPath).exists()) {
            return dataPath;
        }
    }
    return QDir::homePath();
}

void OpenFolderChooser(QWidget* page, const QString& start,
                       std::function<void(const QString&)> chosen) {
    auto* chooser = new QFileDialog(page, QStringLiteral("Choose the Game's Data Path"), start);
    chooser->setObjectName(QStringLiteral("dataPathChooser"));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    QObject::connect(chooser, &QFileDialog::fileSelected, page, std::move(chosen));
    // Opened from the event queue, as every dialog of the client (see Dialogs.cpp).
    QMetaObject::invokeMethod(chooser, qOverload<>(&QFileDialog::open), Qt::QueuedConnection);
}

}  // namespace

QWidget* settingsScreen(const PageContext& context) {
    return new SettingsPage(context);
}

SettingsPage::SettingsPage(PageContext context, SettingsPageOptions options, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      options_(std::move(options)),
      mailInput_(new ExactTextEdit),
      status_(new MailFolderStatus(context_.preferences)) {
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
    if (!options_.chooseFolder) {
        options_.chooseFolder = OpenFolderChooser;
    }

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
    // Nothing stored yet: offer the data paths found where games keep theirs.
    if (context_.preferences->String(kMailDirKey).isEmpty()) {
        auto* offers = new DataPathOffers(GameDataPlaces());
        connect(offers, &DataPathOffers::chosen, this, &SettingsPage::offerDataPath);
        offers_ = Inset(offers);
        stack->addWidget(offers_);
    }
    // All the spare height goes below the rows: the entry's row would take a share of it too.
    stack->addStretch(1);

    connect(mailInput_, &QPlainTextEdit::textChanged, this,
            [this] { status_->follow(mailInput_->exactText()); });
    status_->follow(mailInput_->exactText());
}

void SettingsPage::showHelp() {
    ShowInformation(context_.window, QStringLiteral("Find the DiscardMail Folder"), kHelpText);
}

void SettingsPage::save() {
    const QString typed = mailInput_->exactText();
    if (SaveRefuses(typed.toStdString())) {
        ShowInformation(
            context_.window, QStringLiteral("Folder already set"),
            QStringLiteral("The folder has already been set.\nYou can paste in a new value is "
                           "you need to change it."));
        return;
    }
    const QString value = QString::fromStdString(MailDirFor(typed.toStdString()));
    if (Status stored = context_.preferences->SetString(kMailDirKey, value)) {
        ShowError(context_.window, *stored);
        return;
    }
    status_->recheckStored();  // also when the same value was stored again: the folder may be new
    if (offers_ != nullptr) {
        offers_->hide();
    }
    mailInput_->setExactText(value);
    ShowInformation(context_.window, QStringLiteral("DiscardedMail Folder Update"), value);
}

void SettingsPage::chooseDataPath() {
    // The folder's own name may be the mail folder or one on the way to it, as the labels call
    // it by name: the entry then gets the data path above it, which Save turns back into it.
    options_.chooseFolder(this, ChooserStart(context_.preferences->String(kMailDirKey)),
                          [this](const QString& folder) {
                              offerDataPath(QDir::toNativeSeparators(
                                  QString::fromStdString(DataPathFor(folder.toStdString()))));
                          });
}

void SettingsPage::offerDataPath(const QString& dataPath) {
    mailInput_->setExactText(dataPath);
    mailInput_->setFocus();
}

}  // namespace vendlore
