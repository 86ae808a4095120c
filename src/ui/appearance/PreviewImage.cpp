// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/appearance/PreviewImage.h"

#include <QPainter>

namespace vendlore {
namespace {

// The preview is fitted into the space the cards leave, but never below this share of the
// image's side: smaller, the mock interface cannot be read, and the window grows or scrolls.
constexpr int kMinimumShare = 3;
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
    if (image_.isNull()) {
        return {kMinimumSide, kMinimumSide};
    }
    return (QSizeF(image_.size()) / image_.devicePixelRatio()).toSize();
}

QSize PreviewImage::minimumSizeHint() const {
    return (sizeHint() / kMinimumShare).expandedTo({kMinimumSide, kMinimumSide});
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
