#include "ui/widgets/LogoView.h"

#include <QEvent>
#include <QPainter>

#include "ui/resources/DecodeImage.h"

namespace vendlore {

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
    // Decoding takes a while: the page shows at once and the logo follows.
    DecodeImageAsync(resource_.Drawn(), minimumSize() * kLogoDecodeFactor, this,
                     [this, name](const QImage& image) {
                         if (name == loadedName_) {
                             image_ = image;  // shared with the decode, not copied
                             scaled_ = QPixmap();
                             update();
                         }
                     });
}

void LogoView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        reload();  // the theme decides which variant is shown
    }
    QWidget::changeEvent(event);
}

void LogoView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize target = image_.size().scaled(size() * ratio, Qt::KeepAspectRatio);
    if (scaled_.size() != target) {
        scaled_ = QPixmap::fromImage(
            image_.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    scaled_.setDevicePixelRatio(ratio);
    const QSizeF shown = QSizeF(scaled_.size()) / ratio;
    const QPointF topLeft((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0);
    QPainter painter(this);
    painter.drawPixmap(topLeft, scaled_);
}

}  // namespace vendlore
