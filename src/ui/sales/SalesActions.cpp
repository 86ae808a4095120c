// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesActions.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/desktop/Dialogs.h"
#include "platform/files/PathText.h"
#include "services/history/SalesHistoryService.h"

namespace vendlore {
namespace {

// A button disabled while its task runs. Disabling the focused button would hand the focus to
// the next one ("Forget History…" beside "Export…"), where a key meant for the first would
// land; the focus waits on the button's parent instead and comes back when the task is done.
class BusyButton {
public:
    // Parks the focus before disabling the button, because disabling it first would already have
    // moved the focus on. The parent is remembered only if the button really held the focus, so
    // Done never gives focus to a button that lacked it.
    explicit BusyButton(QPushButton* button) : button_(button) {
        QWidget* parent = button->parentWidget();
        if (parent != nullptr && button->window()->focusWidget() == button) {
            parent->setFocus(Qt::OtherFocusReason);
            parked_ = parent;
        }
        button->setEnabled(false);
    }

    // Must be called on every path that ends the task, since no destructor does it. It is const so
    // that the copy held by a non-mutable answer lambda can call it.
    void Done() const {
        if (button_ == nullptr) {
            return;
        }
        // Enabling comes first because a disabled widget cannot take the focus.
        button_->setEnabled(true);
        // Unless the user has moved the focus meanwhile.
        if (parked_ != nullptr && button_->window()->focusWidget() == parked_) {
            button_->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    // Guarded pointers turn null when their widget is destroyed, so a copy of this object can
    // outlive the button while a task runs.
    QPointer<QPushButton> button_;
    QPointer<QWidget> parked_;
};

}  // namespace

void ChooseExportFile(QWidget* page, std::function<void(const QString&)> chosen) {
    const QString start =
        QDir(QDir::homePath())
            .filePath(
                QStringLiteral("sales-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate)));
    auto* chooser = new QFileDialog(page, QStringLiteral("Export Receipts"), start,
                                    QStringLiteral("CSV files (*.csv)"));
    chooser->setObjectName(QStringLiteral("exportDialog"));
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "march" becomes "march.csv".
    chooser->setDefaultSuffix(QStringLiteral("csv"));
    chooser->selectFile(start);
    // Using page as the context object ends the connection when page is destroyed, so the callback
    // is not run after that.
    QObject::connect(chooser, &QFileDialog::fileSelected, page, std::move(chosen));
    OpenWindowModal(chooser);
}

void WriteExport(const SalesActionControls& controls, SalesHistoryService& sales,
                 const SalesFilter& filter, const QString& path) {
    // Disables the button before the query is sent; the answer below holds a copy and enables it
    // again.
    const BusyButton busy(controls.button);
    // An export needs controls.note to be set, although the struct defaults it to null;
    // AskToForget does not use it.
    controls.note->setText(QStringLiteral("Exporting\u2026"));
    controls.note->show();
    // Takes two functions: the first does the writing on the archive's worker, so it captures only
    // copies of the filter and path and touches no widget; the second receives its result and
    // updates the controls.
    sales.Query<bool>(
        controls.receiver,
        [filter, file = ToCorePath(path)](SalesHistory& history) -> Result<bool> {
            // A Status that tests true holds an error, which is passed on as the failed result.
            // The true returned otherwise only marks success.
            if (Status written = history.ExportCsv(filter, file)) {
                return *written;
            }
            return true;
        },
        [controls, path, busy](Result<bool> written) {
            // Runs before the outcome is looked at, so the button comes back after a failure as
            // well.
            busy.Done();
            if (!written) {
                // Removes the progress text, which would otherwise still claim that the export is
                // running beside the error.
                controls.note->hide();
                ShowError(
                    controls.window,
                    Error{"Could not export to " + QDir::toNativeSeparators(path).toStdString() +
                          ". Choose another file, then press Export\u2026 again."},
                    QString::fromStdString(written.error().text));
                return;
            }
            controls.note->setText(QStringLiteral("Exported to ") + QDir::toNativeSeparators(path));
        });
}

// Builds the question and returns to the caller without an answer; the deletion starts from the
// click handler. A null sales still shows the box, but confirming then does nothing. A non-null
// one must stay alive for as long as the box can be answered.
void AskToForget(const SalesActionControls& controls, SalesHistoryService* sales) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Forget Sales History"),
                                QStringLiteral("Delete every receipt kept in the sales history?\n\n"
                                               "Receipts still in the mail folder are read again "
                                               "right away."),
                                QMessageBox::NoButton, controls.window);
    box->setObjectName(QStringLiteral("forgetDialog"));
    box->setTextFormat(Qt::PlainText);
    QPushButton* confirm =
        box->addButton(QStringLiteral("Forget History"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmForget"));
    box->addButton(QMessageBox::Cancel);
    // Makes Enter choose Cancel, so deleting takes a deliberate move to the other button.
    box->setDefaultButton(QMessageBox::Cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, controls.receiver,
                     [controls, sales, confirm](QAbstractButton* clicked) {
                         // The signal fires for either button, so the clicked one is compared with
                         // the confirm button kept from above.
                         if (clicked != confirm || sales == nullptr) {
                             return;
                         }
                         // Created only after confirmation, so cancelling never disables the
                         // button.
                         const BusyButton busy(controls.button);
                         sales->Forget(controls.receiver, [controls, busy](Status removed) {
                             busy.Done();
                             // As in the export, a true Status is a failure. Success shows no
                             // message here.
                             if (removed) {
                                 ShowError(controls.window,
                                           Error{"Could not forget the sales history. Show the "
                                                 "details for why, then try again."},
                                           QString::fromStdString(removed->text));
                             }
                         });
                     });
    OpenWindowModal(box);
}

}  // namespace vendlore
