#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

class QObject;
class QWidget;

namespace vendlore {

// Decodes a PNG off the GUI thread, scaled while decoding so that no full-size copy of a large
// image is ever held, and hands the result to `use` on the GUI thread. Nothing is called when
// `context` is gone by then. Calls from the GUI thread for the same bytes and size share one
// decode, kept for the rest of the run: the emblem serves as window icon and logo, and the logo
// is built anew with its page.
void DecodeImageAsync(QByteArray png, QSize fitInside, QObject* context,
                      std::function<void(QImage)> use);

// Start-up: decodes asked for from now on wait until ReleaseDecodesAfterFirstFrame's window has
// drawn its first frame (or is gone), so that the frame does not share the CPUs with images that
// follow it anyway. GUI thread only.
void HoldDecodes();
void ReleaseDecodesAfterFirstFrame(QWidget& window);

}  // namespace vendlore
