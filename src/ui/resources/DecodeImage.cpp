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
