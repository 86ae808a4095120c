#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/pages/Page.h"

class QLabel;
class QObject;

namespace vendlore {

class ExactTextEdit;

// The mail folder page: the user pastes the game's data path and the client stores the
// DiscardMail folder below it as a file URI.
QWidget* settingsScreen(const PageContext& context);

class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(PageContext context, QWidget* parent = nullptr);

private:
    void showHelp();
    void save();
    void chooseDataPath();
    // Describes the stored folder under the entry; the folder is read off the GUI thread.
    void refreshStatus();
    void showStatus(const QString& text, const QString& detail);

    PageContext context_;
    ExactTextEdit* mailInput_;
    QLabel* status_;
    QPointer<QObject> pendingStatus_;  // the newest check; an older one's answer is dropped
};

}  // namespace vendlore
