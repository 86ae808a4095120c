#include "ui/pages/SettingsPage.h"

#include <QWidget>

namespace vendlore {

QWidget* settingsScreen(const PageContext&) { return new QWidget; }

}  // namespace vendlore
