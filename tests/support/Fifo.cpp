// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/Fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vendlore::test {

UnblockedFifo::UnblockedFifo(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo " + path_ + ": " + std::strerror(errno));
    }
    releaser_ = std::thread([this] { ReleaseReaders(); });
}

UnblockedFifo::~UnblockedFifo() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopChanged_.notify_all();
    releaser_.join();
}

void UnblockedFifo::ReleaseReaders() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Without a reader this open fails at once (ENXIO); with one it wakes the reader, and
        // the close leaves it at the end of an empty stream.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
        stopChanged_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; });
    }
}

}  // namespace vendlore::test
