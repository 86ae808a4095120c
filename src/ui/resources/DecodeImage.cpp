#include "ui/resources/DecodeImage.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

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

struct SharedDecode {
    QByteArray png;
    QSize fitInside;
    QFuture<QImage> image;
};

QFuture<QImage> Decode(QByteArray png, QSize fitInside) {
    static std::vector<SharedDecode> decodes;  // GUI thread only; a few images at most
    for (const SharedDecode& decode : decodes) {
        if (decode.fitInside == fitInside && decode.png == png) {
            return decode.image;
        }
    }
    QFuture<QImage> image = QtConcurrent::run(DecodeScaled, png, fitInside);
    decodes.push_back({std::move(png), fitInside, image});
    return image;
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
    watcher->setFuture(Decode(std::move(png), fitInside));
}

}  // namespace vendlore
