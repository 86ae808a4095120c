// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace vendlore {

// What activates a custom clickable widget, as it does a button: a left click released over
// the widget, or Space, Return or Enter while it has the focus.
bool IsActivatingClick(const QWidget& widget, const QMouseEvent& event);
bool IsActivatingKey(const QKeyEvent& event);

}  // namespace vendlore
