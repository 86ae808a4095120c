// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include "ui/resources/Resources.h"

namespace vendlore {

// Shows a themed image scaled to fit inside its area, aspect ratio kept, centred. The image is
// decoded at the size it is drawn, and again when that size changes, so that no larger copy
// than the one on screen is held.
class LogoView : public QWidget {
    Q_OBJECT

public:
    LogoView(const ThemedResource& resource, QSize minimum, QWidget* parent = nullptr);

    QSize sizeHint() const override { return minimumSize(); }

    // The pixels of the image it holds: empty until the first decode has arrived.
    QSize heldSize() const { return pixmap_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reload();
    // The widget's area and the image's size on screen, in device pixels.
    QSize area() const;
    QSize drawnSize() const;
    void decodeFor(QSize box);

    const ThemedResource& resource_;
    QString loadedName_;
    QByteArray png_;         // the variant shown, as embedded
    QSize fullSize_;         // its size as stored
    QSize askedBox_;         // the area of the last decode asked for
    bool decoding_ = false;  // one at a time: a resize by mouse asks for many sizes
    QPixmap pixmap_;         // decoded for the drawn size; drawn scaled until a new size's arrives
};

}  // namespace vendlore
