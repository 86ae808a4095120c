// SPDX-License-Identifier: GPL-3.0-or-later

#include "FirstFrame.h"

#include <sys/resource.h>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vendlore::bench {
namespace {

// How long the program runs on after its first frame before its resident memory counts as
// settled: the images and pages that follow the first frame have arrived by then.
constexpr int kSettleMs = 2000;

// VmRSS from /proc/self/status in KiB; -1 where it cannot be read.
long ResidentKb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    long kb = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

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
            std::printf("%lld %lld %ld %ld\n", static_cast<long long>(now),
                        static_cast<long long>(applicationCreatedNs_), usage.ru_maxrss,
                        ResidentKb());
            std::fflush(stdout);
            // Exit once settled: teardown is no part of start-up.
            QTimer::singleShot(kSettleMs, [] {
                std::printf("%ld\n", ResidentKb());
                std::fflush(stdout);
                std::_Exit(0);
            });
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
