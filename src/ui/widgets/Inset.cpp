// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/Inset.h"

#include <QVBoxLayout>
#include <QWidget>

namespace vendlore {

QWidget* Inset(QWidget* child) {
    return Inset({child});
}

QWidget* Inset(std::initializer_list<QWidget*> children) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);  // default margins: the style's standard spacing
    for (QWidget* child : children) {
        if (child != nullptr) {
            layout->addWidget(child);
        }
    }
    return holder;
}

}  // namespace vendlore
