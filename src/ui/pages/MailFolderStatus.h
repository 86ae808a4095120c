// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;

namespace vendlore {

class PathLabel;
class Preferences;

// What a folder holds, as the upload batch would see it.
struct FolderState {
    enum class Kind { Mails, Missing, Unreadable };
    Kind kind = Kind::Missing;
    qsizetype mails = 0;
    QString detail;  // why it could not be read
};

// The lines under the mail folder page's entry. They follow the entry's text: the mail folder
// that "Save" would store for it and what that folder holds, and while the text differs from
// the stored folder, the stored folder's state and a reminder to save. Folders are read off the
// GUI thread, and the typed text's folder only once typing paused.
class MailFolderStatus : public QWidget {
    Q_OBJECT

public:
    explicit MailFolderStatus(Preferences* preferences, QWidget* parent = nullptr);

    // The entry's text changed to `typed`.
    void follow(const QString& typed);
    // The stored folder was written (perhaps with the value it had): read it again.
    void recheckStored();

private:
    void checkTyped();
    void refresh();
    void showStored();
    void showTyped();

    Preferences* preferences_;
    PathLabel* mailFolder_;
    QLabel* state_;
    QLabel* storedState_;
    QLabel* unsaved_;
    QTimer pause_;

    QString typed_;
    QString storedFor_;  // the stored value `stored_` describes
    std::optional<FolderState> stored_;
    std::optional<FolderState> typedState_;  // for typed_
    QPointer<QObject> storedCheck_;
    QPointer<QObject> typedCheck_;
};

}  // namespace vendlore
