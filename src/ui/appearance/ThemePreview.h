// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>

#include "core/appearance/SettingsSchema.h"

namespace vendlore {

// Renders a small mock interface (tabs on the leading edge under a "Login demo" panel over a
// shadow) off screen in the record's theme and main colour: a 380 × 380 RGBA image at scale 1.
// The application's theme and colour are overridden for the rendering and then put back; the
// application palette and open windows are left alone. GUI thread only.
QImage createPreview(const SettingsSchema& record);

}  // namespace vendlore
