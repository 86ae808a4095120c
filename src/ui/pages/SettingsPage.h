// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "ui/pages/Page.h"

namespace vendlore {

class ExactTextEdit;
class MailFolderStatus;

// The mail folder page: the user pastes the game's data path and the client stores the
// DiscardMail folder below it as a file URI.
QWidget* settingsScreen(const PageContext& context);

// Asks the user for a folder, starting at `start`, over `page`; calls `chosen` with the folder
// if one was chosen.
using FolderChooser = std::function<void(QWidget* page, const QString& start,
                                         std::function<void(const QString& folder)> chosen)>;

struct SettingsPageOptions {
    FolderChooser chooseFolder;  // unset: the toolkit's folder chooser, window-modal
};

class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(PageContext context, SettingsPageOptions options = {},
                          QWidget* parent = nullptr);

private:
    void showHelp();
    void save();
    void chooseDataPath();
    // Puts a data path into the entry as if it were pasted; only "Save" stores it.
    void offerDataPath(const QString& dataPath);

    PageContext context_;
    SettingsPageOptions options_;
    ExactTextEdit* mailInput_;
    MailFolderStatus* status_;
    QWidget* offers_ = nullptr;  // the data paths found, while nothing is stored
};

}  // namespace vendlore
