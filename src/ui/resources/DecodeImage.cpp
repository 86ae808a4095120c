#include "ui/resources/DecodeImage.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace vendlore {
namespace {

QImage DecodeScaled(const QByteArray& png, QSize fitInside) {
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "PNG");
    const QSize full = reader.size();
    if (full.isValid() &&
        (full.width() > fitInside.width() || full.height() > fitInside.height())) {
        reader.setScaledSize(full.scaled(fitInside, Qt::KeepAspectRatio));
    }
    return reader.read();
}

}  // namespace

void DecodeImageAsync(QByteArray png, QSize fitInside, QObject* context,
                      std::function<void(QImage)> use) {
    auto* watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, context,
                     [watcher, use = std::move(use)] {
                         use(watcher->result());
                         watcher->deleteLater();
                     });
    watcher->setFuture(QtConcurrent::run(DecodeScaled, std::move(png), fitInside));
}

}  // namespace vendlore
