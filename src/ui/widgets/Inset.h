// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <initializer_list>

class QWidget;

namespace vendlore {

// Wraps `child` so that it keeps the standard spacing from its neighbours on every side.
QWidget* Inset(QWidget* child);
// The same for a column of children that belong together, at the standard spacing between
// them rather than twice that.
QWidget* Inset(std::initializer_list<QWidget*> children);

}  // namespace vendlore
