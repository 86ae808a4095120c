// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vendlore::test {

// A FIFO made at `path` for the lifetime of the object. A reader never waits on it for long:
// a thread opens and at once closes the writing end whenever a reader has it open, so a reader
// stuck in open() or read() sees an empty stream, and a fault fails its test instead of
// hanging it.
class UnblockedFifo {
public:
    explicit UnblockedFifo(std::string path);  // throws std::runtime_error if mkfifo fails
    ~UnblockedFifo();
    UnblockedFifo(const UnblockedFifo&) = delete;
    UnblockedFifo& operator=(const UnblockedFifo&) = delete;

    const std::string& path() const { return path_; }

private:
    void ReleaseReaders();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable stopChanged_;
    bool stop_ = false;
    std::thread releaser_;
};

}  // namespace vendlore::test
