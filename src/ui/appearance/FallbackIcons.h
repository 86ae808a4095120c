// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QString>

namespace vendlore {

// The preview's tab icons: the icon theme's icon of that name, else a plain drawn one ("home",
// "computer", "settings", "help"). Qt's standard icons have no gear and turn into blobs when
// drawn in one colour, which is how the tabs draw their icons.
QIcon TabIcon(const QString& name);

}  // namespace vendlore
