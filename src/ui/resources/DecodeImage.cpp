// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/resources/DecodeImage.h"

#include <QBuffer>
#include <QEvent>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace vendlore {
namespace {

QImage DecodeScaled(const QByteArray& png, QSize fitInside) {
    QBuffer buffer;
    buffer.setData(png);
    QImage image = QImageReader(&buffer, "PNG").read();
    // Scaled after decoding rather than by the reader, whose own scaling gives other pixels than
    // the smooth scaling the logo is drawn with. The images decoded here are copies the build
    // scaled to about the size drawn, so the full decode is small and soon let go.
    if (image.width() > fitInside.width() || image.height() > fitInside.height()) {
        image = image.scaled(image.size().scaled(fitInside, Qt::KeepAspectRatio),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // In the format pixmaps are painted from, so that QPixmap::fromImage shares these pixels
    // instead of converting a second copy.
    if (image.format() == QImage::Format_ARGB32) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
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
    // A new size of the same image supersedes the sizes decoded before: a logo drawn larger
    // needs no longer its smaller copy.
    std::erase_if(decodes, [&png](const SharedDecode& decode) {
        return decode.image.isFinished() && decode.png == png;
    });
    QFuture<QImage> image = QtConcurrent::run(DecodeScaled, png, fitInside);
    decodes.push_back({std::move(png), fitInside, image});
    return image;
}

struct DecodeGate {
    bool held = false;
    std::vector<std::function<void()>> waiting;
};

DecodeGate& Gate() {
    static DecodeGate gate;  // GUI thread only
    return gate;
}

void OpenGate() {
    DecodeGate& gate = Gate();
    gate.held = false;
    std::vector<std::function<void()>> waiting = std::move(gate.waiting);
    gate.waiting.clear();
    for (const std::function<void()>& start : waiting) {
        start();
    }
}

// Opens the gate once the window's first paint is done, or when the window goes.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
    }
    ~FirstFrameWatch() override {
        if (!opened_) {
            OpenGate();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !opened_) {
            opened_ = true;
            // Queued: runs once this paint is finished and flushed.
            QTimer::singleShot(0, this, [this] {
                OpenGate();
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool opened_ = false;
};

}  // namespace

void HoldDecodes() {
    Gate().held = true;
}

void ReleaseDecodesAfterFirstFrame(QWidget& window) {
    new FirstFrameWatch(window);
}

void DecodeImageAsync(QByteArray png, QSize fitInside, QObject* context,
                      std::function<void(QImage)> use) {
    if (Gate().held) {
        Gate().waiting.push_back([png = std::move(png), fitInside, alive = QPointer(context),
                                  use = std::move(use)]() mutable {
            if (alive) {
                DecodeImageAsync(std::move(png), fitInside, alive, std::move(use));
            }
        });
        return;
    }
    auto* watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, context,
                     [watcher, use = std::move(use)] {
                         use(watcher->result());
                         watcher->deleteLater();
                     });
    watcher->setFuture(Decode(std::move(png), fitInside));
}

}  // namespace vendlore
