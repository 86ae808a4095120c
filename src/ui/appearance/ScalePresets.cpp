// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/appearance/ScalePresets.h"

#include <QApplication>
#include <QFontInfo>

#include "platform/appearance/Theme.h"

namespace vendlore {

float ThemeTextSize() {
    const QFont font = QApplication::font();
    // A font given in pixels reports no point size; ask what it resolves to.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    return static_cast<float>(points) / CurrentAppearance().scale;
}

}  // namespace vendlore
