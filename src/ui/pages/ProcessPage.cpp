#include "ui/pages/ProcessPage.h"

#include <QWidget>

namespace vendlore {

QWidget* processScreen(const PageContext&) { return new QWidget; }

}  // namespace vendlore
