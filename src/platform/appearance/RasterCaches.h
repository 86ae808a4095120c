// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vendlore {

// Empties the program's raster cache and, on the GUI thread, Qt's pixmap cache, so that no
// image drawn under one theme is drawn again under another.
void ResetRasterCaches();

}  // namespace vendlore
