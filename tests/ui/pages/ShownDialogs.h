// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <ostream>
#include <vector>

namespace vendlore::test {

// A message box as the person saw it.
struct ShownDialog {
    QString kind;  // "informationDialog" or "errorDialog"
    QString title;
    QString text;
    QString details{};  // behind "Show Details..."

    bool operator==(const ShownDialog&) const = default;
};

inline void PrintTo(const ShownDialog& dialog, std::ostream* out) {
    *out << dialog.kind.toStdString() << " \"" << dialog.title.toStdString() << "\": \""
         << dialog.text.toStdString() << '"';
    if (!dialog.details.isEmpty()) {
        *out << " (details: \"" << dialog.details.toStdString() << "\")";
    }
}

inline ShownDialog Information(const QString& title, const QString& text) {
    return {QStringLiteral("informationDialog"), title, text};
}

inline ShownDialog ErrorDialog(const QString& text, const QString& details = {}) {
    return {QStringLiteral("errorDialog"), QStringLiteral("Error"), text, details};
}

// The message boxes open over `window`, oldest first; they are closed, so the next call sees
// only newer ones. Posted work runs first, so a box opened by a queued call is counted too.
inline std::vector<ShownDialog> TakeDialogs(QWidget& window) {
    QCoreApplication::processEvents();
    std::vector<ShownDialog> shown;
    for (QMessageBox* box : window.findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        shown.push_back({box->objectName(), box->windowTitle(), box->text(), box->detailedText()});
        delete box;
    }
    return shown;
}

}  // namespace vendlore::test
