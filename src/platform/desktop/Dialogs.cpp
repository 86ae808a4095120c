// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/Dialogs.h"

#include <QtGui/private/qguiapplication_p.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QString>
#include <QWindow>

namespace vendlore {
namespace {

// A window manager draws the title in a bold face beside an icon and three buttons; QMessageBox
// leaves only 50 px for those, so a notice with a short text cut its title. Before the box sizes
// itself (on showing, and again when the font or title changes), its buttons row is made wide
// enough to carry the whole title bar.
class TitleRoom : public QObject {
public:
    explicit TitleRoom(QMessageBox* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == box_ && (type == QEvent::Show || type == QEvent::FontChange ||
                                type == QEvent::WindowTitleChange)) {
            QFont bold = box_->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            const int width = metrics.horizontalAdvance(box_->windowTitle()) + 6 * metrics.height();
            if (auto* buttons = box_->findChild<QDialogButtonBox*>()) {
                buttons->setMinimumWidth(width);
            }
        }
        return false;
    }

private:
    QMessageBox* box_;
};

// Keys sent to a window that a modal box blocks are dropped. When notices stack, the window
// manager and Qt do not always agree where the focus is: with two notices opening at once Qt can
// end up with the blocked main window focused while the manager shows the top notice focused,
// and when the top notice closes the focus falls to the main window, not to the notice below.
// So a focus that lands on a blocked window goes on to the top modal box.
void HandFocusToBlockingBox(QWindow* focused) {
    if (focused == nullptr || !QGuiApplicationPrivate::instance()->isWindowBlocked(focused)) {
        return;
    }
    // The modal window shown last is on top; it is never blocked itself.
    if (QWindow* top = QGuiApplication::modalWindow(); top != nullptr && top != focused) {
        top->requestActivate();
    }
}

QMessageBox* ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& objectName,
                         const QString& title, const QString& text) {
    static const bool focusFollowsModality = [] {
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, HandFocusToBlockingBox);
        return true;
    }();
    (void)focusFollowsModality;
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    // Texts come from servers, files and errors: markup in them must stay literal.
    box->setTextFormat(Qt::PlainText);
    box->setAccessibleName(title);
    box->setAccessibleDescription(text);
    new TitleRoom(box);
    OpenWindowModal(box);
    return box;
}

// Upper-cases the first character, a surrogate pair counted as one.
QString WithCapitalFirst(QString text) {
    if (text.isEmpty()) {
        return text;
    }
    const bool pair =
        text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate();
    const char32_t first =
        pair ? QChar::surrogateToUcs4(text.at(0), text.at(1)) : text.at(0).unicode();
    const char32_t upper = QChar::toUpper(first);
    return QString::fromUcs4(&upper, 1) + text.mid(pair ? 2 : 1);
}

}  // namespace

void OpenWindowModal(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Window-modal, and the caller goes on. Opened from the event queue, so that input held back
    // while work waited reaches its widgets before the dialog blocks the window.
    QMetaObject::invokeMethod(dialog, qOverload<>(&QDialog::open), Qt::QueuedConnection);
}

QMessageBox* ShowInformation(QWidget* parent, const QString& title, const QString& text) {
    return ShowMessage(parent, QMessageBox::Information, QStringLiteral("informationDialog"), title,
                       text);
}

QMessageBox* ShowError(QWidget* parent, const Error& err) {
    return ShowMessage(parent, QMessageBox::Critical, QStringLiteral("errorDialog"),
                       QStringLiteral("Error"), WithCapitalFirst(QString::fromStdString(err.text)));
}

QMessageBox* ShowError(QWidget* parent, const Error& err, const QString& details) {
    QMessageBox* box = ShowError(parent, err);
    box->setDetailedText(details);  // always plain text
    return box;
}

}  // namespace vendlore
