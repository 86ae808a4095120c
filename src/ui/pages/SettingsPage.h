#pragma once

#include <QWidget>

#include "ui/pages/Page.h"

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

    PageContext context_;
    ExactTextEdit* mailInput_;
};

}  // namespace vendlore
