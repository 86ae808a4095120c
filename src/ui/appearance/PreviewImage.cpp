#include "ui/appearance/PreviewImage.h"

#include <QPainter>

namespace vendlore {
namespace {

constexpr int kMinimumSide = 64;

}  // namespace

PreviewImage::PreviewImage(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PreviewImage::setImage(QImage image) {
    const bool resized = image.size() != image_.size();
    image_ = std::move(image);
    if (resized) {
        updateGeometry();
    }
    update();
}

QSize PreviewImage::sizeHint() const {
    return minimumSizeHint();
}

// Never below the image's own size: shrunk, the mock interface cannot be read. The window
// scrolls instead.
QSize PreviewImage::minimumSizeHint() const {
    if (image_.isNull()) {
        return {kMinimumSide, kMinimumSide};
    }
    return (QSizeF(image_.size()) / image_.devicePixelRatio()).toSize();
}

void PreviewImage::paintEvent(QPaintEvent*) {
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target({0, 0}, fitted);
    target.moveCenter(rect().center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

}  // namespace vendlore
