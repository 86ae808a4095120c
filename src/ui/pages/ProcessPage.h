#pragma once

#include "ui/pages/Page.h"

class QWidget;

namespace vendlore {

QWidget* processScreen(const PageContext& context);

}  // namespace vendlore
