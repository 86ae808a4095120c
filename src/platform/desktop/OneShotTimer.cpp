// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/OneShotTimer.h"

#include <QObject>
#include <QTimer>

#include <utility>

namespace vendlore {
namespace {

// Wraps a QTimer that the constructor makes single-shot and precise; the factory hands it out as
// the interface, so callers never see Qt.
class PreciseTimer final : public OneShotTimer {
public:
    PreciseTimer() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
    }
    void Start(std::chrono::milliseconds after) override { timer_.start(after); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }
    void OnFired(std::function<void()> fired) override {
        // Each call adds a connection and replaces none, so after two calls both handlers would
        // run.
        QObject::connect(&timer_, &QTimer::timeout, std::move(fired));
    }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<OneShotTimer> MakePreciseTimer() {
    return std::make_unique<PreciseTimer>();
}

}  // namespace vendlore
