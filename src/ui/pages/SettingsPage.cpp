#include "ui/pages/SettingsPage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"
#include "ui/pages/Inset.h"

namespace vendlore {
namespace {

constexpr int kEntryRows = 3;

const QString kHelpText = QStringLiteral(
    "1) Launch the game\n2) Go to the Options Menu\n3) Click the Cog in upper Right corner\n"
    "4) Configure Data Path\n5) Copy text in the \"New:\" field\n6) Hit the \"Cancel\" button\n"
    "7) Paste the text in the \"DiscardMail Folder\" field below");

}  // namespace

QWidget* settingsScreen(const PageContext& context) {
    return new SettingsPage(context);
}

SettingsPage::SettingsPage(PageContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), mailInput_(new QPlainTextEdit) {
    setObjectName(QStringLiteral("settingsPage"));
    mailInput_->setObjectName(QStringLiteral("mailInput"));
    mailInput_->setAccessibleName(QStringLiteral("DiscardMail Folder"));
    mailInput_->setPlainText(context_.preferences->String(kMailDirKey));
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

    auto* stack = new QVBoxLayout(this);  // its margins are the page's inset
    stack->addWidget(help);
    stack->addWidget(label);
    stack->addWidget(Inset(mailInput_));
    stack->addWidget(Inset(saveButton));
    stack->addStretch();
}

void SettingsPage::showHelp() {
    ShowInformation(context_.window, QStringLiteral("Find the DiscardMail Folder"), kHelpText);
}

void SettingsPage::save() {
    const QString typed = mailInput_->toPlainText();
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
    mailInput_->setPlainText(value);
    ShowInformation(context_.window, QStringLiteral("DiscardedMail Folder Update"), value);
}

}  // namespace vendlore
