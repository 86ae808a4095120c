// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QPalette>

namespace vendlore {

// The chart's colours under a palette.
struct ChartLook {
    QColor background;
    QColor ink;   // labels and legend
    QColor axis;  // the axis lines and tick marks
    QColor grid;
    QColor sold;    // the main colour
    QColor bought;  // a hue far from it, whatever the main colour
};

// Both lines stand out from the background by at least 3:1 (what a graphic needs to be seen),
// and their hues lie far apart on the colour wheel, or one of them is grey and the other not.
ChartLook ChartLookOf(const QPalette& palette);

}  // namespace vendlore
