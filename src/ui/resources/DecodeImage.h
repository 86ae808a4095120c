// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

class QObject;
class QWidget;

namespace vendlore {

// Decodes a PNG off the GUI thread, scaled smoothly to fit inside `fitInside`, and hands the
// result to `use` on the GUI thread. The PNG is decoded at its own size first: give it a copy
// made near the size drawn (as the build makes of the emblem), not a much larger image. Nothing is
// called when `context` is gone by then. Calls from the GUI thread for the same bytes and size
// share one decode (the emblem serves as window icon and tray icon), and the latest decode of each
// image is kept for the rest of the run (the logo is built anew with its page), while the sizes it
// was decoded at before are let go.
void DecodeImageAsync(QByteArray png, QSize fitInside, QObject* context,
                      std::function<void(QImage)> use);

// Start-up: decodes asked for from now on wait until ReleaseDecodesAfterFirstFrame's window has
// drawn its first frame (or is gone), so that the frame does not share the CPUs with images that
// follow it anyway. GUI thread only.
void HoldDecodes();
void ReleaseDecodesAfterFirstFrame(QWidget& window);

}  // namespace vendlore
