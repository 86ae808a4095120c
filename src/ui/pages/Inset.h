#pragma once

class QWidget;

namespace vendlore {

// Wraps `child` so that it keeps the standard spacing from its neighbours on every side.
QWidget* Inset(QWidget* child);

}  // namespace vendlore
