#include "ui/pages/Inset.h"

#include <QVBoxLayout>
#include <QWidget>

namespace vendlore {

QWidget* Inset(QWidget* child) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);  // default margins: the style's standard spacing
    layout->addWidget(child);
    return holder;
}

}  // namespace vendlore
