// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vendlore {

// A frame of `size` centred on `centre`, moved as little as needed to lie inside `area` (its
// top-left corner first where it is larger).
QRect CentredInside(QSize size, QPoint centre, const QRect& area);

// Moves the top-level `window` so that it sits centred over `over`, inside the free area of
// the screen `over` is on.
void CentreOver(QWidget& window, const QWidget& over);

}  // namespace vendlore
