// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui_support/Contrast.h"
#include "gui_support/QtPrinters.h"

namespace vendlore::test {

// How many pixels lie within `tolerance` of `color` on each of red, green and blue.
inline int CountNear(const QImage& image, QColor color, int tolerance = 6) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (std::abs(qRed(line[x]) - color.red()) <= tolerance &&
                std::abs(qGreen(line[x]) - color.green()) <= tolerance &&
                std::abs(qBlue(line[x]) - color.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// The preview's corner lies in the theme's background under the shadow: clearly dark for the
// dark theme, clearly light for the light one.
inline bool CornerIsDark(const QImage& image) {
    return qGray(image.pixel(0, 0)) < 0x40;
}
inline bool CornerIsLight(const QImage& image) {
    return qGray(image.pixel(0, 0)) > 0x90;
}

}  // namespace vendlore::test
