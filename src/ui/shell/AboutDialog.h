// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace vendlore {

// Where the client keeps what a support request asks about.
struct AboutPlaces {
    QString preferences;
    QString appearance;
    QString logFile;
    QString salesHistory;
    QString mailFolder;  // as stored; empty while none is set
};

// Version, build number, the toolkit's version and the places, as plain text.
QString AboutText(const AboutPlaces& places);

// "About Vendlore": the text and a button that copies it to the clipboard; window-modal over
// `parent`, opened from the event queue. The dialog deletes itself when closed.
QDialog* ShowAbout(QWidget* parent, const AboutPlaces& places);

}  // namespace vendlore
