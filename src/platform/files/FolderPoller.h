// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/AbortSignal.h"
#include "platform/files/EntryFilter.h"

namespace vendlore {

// Reads one folder's listing every `interval` on a thread of its own, and tells, on the thread
// that made it, when an entry that `entries` matches appeared or changed (size or modification
// time), or went when `removals` is set; when the folder went and when it came back. For where
// the system's change notes are not to be had; the folder, however large, never holds up the
// caller's thread.
// What a look knows of an entry.
struct EntryStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const EntryStamp&) const = default;
};

class FolderPoller {
public:
    struct Events {
        std::function<void()> changed;
        std::function<void()> lost;
        std::function<void()> appeared;
        // After each look, and after whatever it reported.
        std::function<void()> looked;
    };
    struct Watched {
        std::string folder;
        EntryFilter entries;
        bool removals = false;
    };

    // `present`: whether the caller found the folder; the first look reports any difference.
    FolderPoller(Watched watched, std::chrono::milliseconds interval, bool present, Events events);
    // Stops the thread and waits for it; no event follows.
    ~FolderPoller();

    // Reads the listing now rather than at the end of the pause: the system noted a change.
    void LookNow();
    FolderPoller(const FolderPoller&) = delete;
    FolderPoller& operator=(const FolderPoller&) = delete;

private:
    void run(bool present);
    // One look, and what it found reported; `last` is the listing of the last look that found
    // the folder.
    void look(bool& present, std::optional<std::map<std::string, EntryStamp>>& last);
    // Waits for the interval, or until LookNow() or the stop; false when stopped.
    bool pause();
    // From the thread: `event` runs on the maker's thread, unless the poller is gone by then.
    void post(std::function<void()> Events::*event);

    const Watched watched_;
    const std::chrono::milliseconds interval_;
    const Events events_;
    QObject receiver_;  // queued events die with the poller
    AbortSignal stop_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool lookNow_ = false;  // under mutex_
    std::thread thread_;
};

}  // namespace vendlore
