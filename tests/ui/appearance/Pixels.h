#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

// WCAG contrast ratio of two colours, worked out here independently of the theme code.
inline double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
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
