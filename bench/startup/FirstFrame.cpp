#include "FirstFrame.h"

#include <sys/resource.h>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vendlore::bench {
namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, std::int64_t applicationCreatedNs)
        : QObject(&window), applicationCreatedNs_(applicationCreatedNs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            const std::int64_t now = MonotonicNs();
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%lld %lld %ld\n", static_cast<long long>(now),
                        static_cast<long long>(applicationCreatedNs_), usage.ru_maxrss);
            std::fflush(stdout);
            // Exit once this frame is drawn: teardown is no part of start-up.
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::int64_t applicationCreatedNs_;
    bool seen_ = false;
};

}  // namespace

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void ReportFirstFrame(QWidget& window, std::int64_t applicationCreatedNs) {
    window.installEventFilter(new FirstPaint(window, applicationCreatedNs));
}

}  // namespace vendlore::bench
