// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>

namespace vendlore {

// Colour contrast as WCAG defines it, for text that must stay readable on any fill.

// 0 for black to 1 for white.
double RelativeLuminance(const QColor& color);
// From 1 (the same luminance) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b);
// Black or white, whichever stands out more on `background`.
QColor InkOn(const QColor& background);

}  // namespace vendlore
