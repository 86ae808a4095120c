// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/LogoView.h"

#include <QBuffer>
#include <QEvent>
#include <QImageReader>
#include <QPainter>

#include "ui/resources/DecodeImage.h"

namespace vendlore {
namespace {

QSize StoredSize(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    return QImageReader(&buffer, "PNG").size();  // from the header, nothing decoded
}

}  // namespace

LogoView::LogoView(const ThemedResource& resource, QSize minimum, QWidget* parent)
    : QWidget(parent), resource_(resource) {
    setMinimumSize(minimum);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Emblem"));
    reload();
}

void LogoView::reload() {
    const QString name = resource_.Name();
    if (name == loadedName_) {
        return;
    }
    loadedName_ = name;
    png_ = resource_.Drawn();
    fullSize_ = StoredSize(png_);
    askedBox_ = QSize();  // the next paint asks for this variant
    update();
}

QSize LogoView::area() const {
    return size() * devicePixelRatioF();
}

QSize LogoView::drawnSize() const {
    return fullSize_.scaled(area(), Qt::KeepAspectRatio);
}

void LogoView::decodeFor(QSize box) {
    askedBox_ = box;
    decoding_ = true;
    // Decoding takes a while: the page shows at once and the logo follows.
    DecodeImageAsync(png_, box, this, [this, name = loadedName_, box](const QImage& image) {
        decoding_ = false;
        if (name != loadedName_) {
            update();  // asks for the variant shown now
            return;    // the theme changed meanwhile
        }
        const QSize drawn = fullSize_.scaled(box, Qt::KeepAspectRatio);
        // The decode only ever scales down; a larger area scales the stored size up here.
        pixmap_ =
            QPixmap::fromImage(image.size() == drawn ? image
                                                     : image.scaled(drawn, Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation));
        update();  // also asks again if the size changed meanwhile
    });
}

void LogoView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        reload();  // the theme decides which variant is shown
    }
    QWidget::changeEvent(event);
}

void LogoView::paintEvent(QPaintEvent*) {
    if (!fullSize_.isValid()) {
        return;
    }
    if (area() != askedBox_ && !decoding_) {
        decodeFor(area());
    }
    if (pixmap_.isNull()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSizeF shown = QSizeF(drawnSize()) / ratio;
    const QPointF topLeft((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0);
    QPainter painter(this);
    pixmap_.setDevicePixelRatio(ratio);
    if (pixmap_.size() == drawnSize()) {
        painter.drawPixmap(topLeft, pixmap_);
    } else {
        // An earlier size's or variant's, until the decode for this one arrives.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(topLeft, shown), pixmap_, QRectF(pixmap_.rect()));
    }
}

}  // namespace vendlore
