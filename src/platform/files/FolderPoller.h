#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/AbortSignal.h"

namespace vendlore {

// Reads one folder's listing every `interval` on a thread of its own, and tells, on the thread
// that made it, when an entry whose name ends in `suffix` appeared or changed (size or
// modification time), when the folder went and when it came back. For where the system's change
// notes are not to be had; the folder, however large, never holds up the caller's thread.
class FolderPoller {
public:
    struct Events {
        std::function<void()> changed;
        std::function<void()> lost;
        std::function<void()> appeared;
    };

    // `present`: whether the caller found the folder; the first look reports any difference.
    FolderPoller(std::string folder, std::string suffix, std::chrono::milliseconds interval,
                 bool present, Events events);
    // Stops the thread and waits for it; no event follows.
    ~FolderPoller();
    FolderPoller(const FolderPoller&) = delete;
    FolderPoller& operator=(const FolderPoller&) = delete;

private:
    void run(bool present);
    // From the thread: `event` runs on the maker's thread, unless the poller is gone by then.
    void post(std::function<void()> Events::*event);

    const std::string folder_;
    const std::string suffix_;
    const std::chrono::milliseconds interval_;
    const Events events_;
    QObject receiver_;  // queued events die with the poller
    AbortSignal stop_;
    std::thread thread_;
};

}  // namespace vendlore
