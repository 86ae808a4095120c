// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Error.h"

class QDialog;
class QMessageBox;
class QString;
class QWidget;

namespace vendlore {

// Both show a message box with one OK button, window-modal over `parent`, and return at once;
// the box deletes itself when closed. The text is shown as plain text, never as HTML.
QMessageBox* ShowInformation(QWidget* parent, const QString& title, const QString& text);

// Title "Error"; the error's text with its first letter upper-cased.
QMessageBox* ShowError(QWidget* parent, const Error& err);
// The same with the technical cause behind a "Show Details..." button, where the plain text
// comes first.
QMessageBox* ShowError(QWidget* parent, const Error& err, const QString& details);

// Opens `dialog` window-modal over its parent from the event queue and returns at once; the
// dialog deletes itself when closed.
void OpenWindowModal(QDialog* dialog);

}  // namespace vendlore
