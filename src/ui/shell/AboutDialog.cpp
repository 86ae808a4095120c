// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shell/AboutDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/desktop/Dialogs.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {

// Composes the version, build and file locations as plain text and shows them in a dialog.
// ShowAbout() makes the text once and uses the same string for the label, its accessible
// description and the clipboard, so what is copied matches what is shown.
QString AboutText(const AboutPlaces& places) {
    const QString mailFolder =
        places.mailFolder.isEmpty() ? QStringLiteral("(not set)") : places.mailFolder;
    // All values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a path containing "%1" would itself be taken for a place to fill.
    return QStringLiteral(
               "Vendlore %1 (build %2)\nQt %3\n\nPreferences: %4\nAppearance settings: "
               "%5\nLog file: %6\nSales history: %7\nMail folder: %8")
        .arg(QString::fromLatin1(build::kVersion), QString::number(build::kBuildNumber),
             QString::fromLatin1(qVersion()), places.preferences, places.appearance, places.logFile,
             places.salesHistory, mailFolder);
}

// The dialog is a child of `parent`, and the returned pointer does not hand over ownership.
QDialog* ShowAbout(QWidget* parent, const AboutPlaces& places) {
    const QString text = AboutText(places);
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("aboutDialog"));
    dialog->setWindowTitle(QStringLiteral("About Vendlore"));
    dialog->setAccessibleName(dialog->windowTitle());

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("aboutIcon"));
    const QIcon appIcon = QApplication::windowIcon();
    // Without an application icon the label stays empty. Otherwise the side is four text lines: a
    // font height of 16 gives 64. The pixel ratio keeps it sharp on high-density screens.
    if (!appIcon.isNull()) {
        const int side = 4 * icon->fontMetrics().height();
        icon->setPixmap(appIcon.pixmap(QSize(side, side), dialog->devicePixelRatioF()));
    }
    icon->setAccessibleName(QStringLiteral("Vendlore emblem"));

    // Paths are the user's own and may hold anything: never read as markup.
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("aboutText"));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(QStringLiteral("About Vendlore"));
    label->setAccessibleDescription(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* copy =
        buttons->addButton(QStringLiteral("Copy to Clipboard"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("aboutCopyButton"));
    copy->setAccessibleName(copy->text());
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("aboutCloseButton"));
    close->setAccessibleName(close->text());
    // Makes Enter close the dialog instead of copying.
    close->setDefault(true);
    // The text is captured by value because the click comes after this function has returned. The
    // dialog as context ends the connection when it is destroyed.
    QObject::connect(copy, &QPushButton::clicked, dialog,
                     [text] { QApplication::clipboard()->setText(text); });
    // The standard Close button has the reject role, so it arrives as rejected(); the copy
    // button's action role leaves the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(label, 1);
    auto* stack = new QVBoxLayout(dialog);
    stack->addLayout(top);
    stack->addWidget(buttons);
    // Holds the dialog at the size its content asks for, so the user cannot resize it.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    // Opened last, once the content and layout are complete.
    OpenWindowModal(dialog);
    return dialog;
}

}  // namespace vendlore
