#include "platform/Dialogs.h"

#include <QMessageBox>
#include <QString>

namespace vendlore {
namespace {

QMessageBox* ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& objectName,
                         const QString& title, const QString& text) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    // Texts come from servers, files and errors: markup in them must stay literal.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(title);
    box->setAccessibleDescription(text);
    box->setWindowModality(Qt::WindowModal);
    // Window-modal, and the caller goes on. Opened from the event queue, so that input held back
    // while work waited reaches its widgets before the dialog blocks the window.
    QMetaObject::invokeMethod(box, qOverload<>(&QMessageBox::open), Qt::QueuedConnection);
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

QMessageBox* ShowInformation(QWidget* parent, const QString& title, const QString& text) {
    return ShowMessage(parent, QMessageBox::Information, QStringLiteral("informationDialog"), title,
                       text);
}

QMessageBox* ShowError(QWidget* parent, const Error& err) {
    return ShowMessage(parent, QMessageBox::Critical, QStringLiteral("errorDialog"),
                       QStringLiteral("Error"), WithCapitalFirst(QString::fromStdString(err.text)));
}

}  // namespace vendlore
