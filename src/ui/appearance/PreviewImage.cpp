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
    image_ = std::move(image);
    update();
}

QSize PreviewImage::sizeHint() const {
    return image_.isNull() ? minimumSizeHint() : image_.size() / 2;
}

QSize PreviewImage::minimumSizeHint() const {
    return {kMinimumSide, kMinimumSide};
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
