#pragma once

#include "ui/pages/Page.h"

class QWidget;

namespace vendlore {

QWidget* settingsScreen(const PageContext& context);

}  // namespace vendlore
