// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/appearance/Contrast.h"

#include <algorithm>
#include <cmath>

namespace vendlore {
namespace {

// Undoes the sRGB transfer curve for a channel from 0 to 1: 0.5 becomes about 0.214.
double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

// The weights add up to 1, so white gives 1. Alpha is ignored.
double RelativeLuminance(const QColor& color) {
    return 0.2126 * Linear(color.redF()) + 0.7152 * Linear(color.greenF()) +
           0.0722 * Linear(color.blueF());
}

// The order of the arguments does not matter. Black gives a divisor of 0.05, never zero.
double Contrast(const QColor& a, const QColor& b) {
    const double first = RelativeLuminance(a);
    const double second = RelativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A tie goes to black.
QColor InkOn(const QColor& background) {
    return Contrast(Qt::black, background) >= Contrast(Qt::white, background) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

}  // namespace vendlore
