// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/files/FolderPoller.h"

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace vendlore {
namespace {

using Listing = std::map<std::string, EntryStamp>;

// One look at the folder: its matching entries, or why there are none to be had.
struct Look {
    enum class Found { Listed, Missing, Unreadable } found = Found::Listed;
    Listing listing;
};

Look List(const std::string& folder, const EntryFilter& filter, const AbortSignal& stop) {
    std::error_code error;
    // The folder is UTF-8, as everywhere in the file layer (a plain string would be read in
    // the ANSI code page on Windows).
    const std::filesystem::path path(std::u8string(folder.begin(), folder.end()));
    std::filesystem::directory_iterator entries(path, error);
    if (error) {
        // Out of file descriptors, or no permission for a while: no news, not a loss.
        const bool missing =
            error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
        return {missing ? Look::Found::Missing : Look::Found::Unreadable, {}};
    }
    Look look;
    for (const std::filesystem::directory_entry& entry : entries) {
        if (stop.aborted()) {
            break;
        }
        // UTF-8 on every system (string() would be the ANSI code page's on Windows).
        const std::u8string utf8 = entry.path().filename().u8string();
        std::string name(utf8.begin(), utf8.end());
        if (!filter.matches(name)) {
            continue;
        }
        // An entry that vanished meanwhile, or cannot be looked at, counts with what is known.
        std::error_code unknown;
        EntryStamp stamp{entry.file_size(unknown), entry.last_write_time(unknown)};
        look.listing.emplace(std::move(name), stamp);
    }
    return look;
}

// True when an entry of `now` is new or differs from `before`.
bool AddsOrChanges(const Listing& before, const Listing& now) {
    for (const auto& [name, stamp] : now) {
        const auto known = before.find(name);
        if (known == before.end() || known->second != stamp) {
            return true;
        }
    }
    return false;
}

// True when an entry of `before` is not in `now`.
bool Removes(const Listing& before, const Listing& now) {
    for (const auto& entry : before) {
        if (!now.contains(entry.first)) {
            return true;
        }
    }
    return false;
}

}  // namespace

FolderPoller::FolderPoller(Watched watched, std::chrono::milliseconds interval, bool present,
                           Events events)
    : watched_(std::move(watched)),
      interval_(interval),
      events_(std::move(events)),
      thread_([this, present] { run(present); }) {}

FolderPoller::~FolderPoller() {
    {
        const std::lock_guard lock(mutex_);
        stop_.Abort();
    }
    woken_.notify_all();
    thread_.join();
}

void FolderPoller::LookNow() {
    {
        const std::lock_guard lock(mutex_);
        lookNow_ = true;
    }
    woken_.notify_all();
}

bool FolderPoller::pause() {
    std::unique_lock lock(mutex_);
    woken_.wait_for(lock, interval_, [this] { return lookNow_ || stop_.aborted(); });
    lookNow_ = false;
    return !stop_.aborted();
}

void FolderPoller::run(bool present) {
    std::optional<Listing> last;
    do {
        look(present, last);
        if (stop_.aborted()) {
            break;
        }
        post(&Events::looked);
    } while (pause());
}

void FolderPoller::look(bool& present, std::optional<Listing>& last) {
    Look look = List(watched_.folder, watched_.entries, stop_);
    if (stop_.aborted()) {
        return;
    }
    switch (look.found) {
        case Look::Found::Unreadable: return;
        case Look::Found::Missing:
            if (present) {
                post(&Events::lost);
            }
            present = false;
            last.reset();
            return;
        case Look::Found::Listed: break;
    }
    if (!present) {
        post(&Events::appeared);
    } else if (last && (AddsOrChanges(*last, look.listing) ||
                        (watched_.removals && Removes(*last, look.listing)))) {
        post(&Events::changed);
    }
    present = true;
    last = std::move(look.listing);
}

void FolderPoller::post(std::function<void()> Events::*event) {
    QMetaObject::invokeMethod(
        &receiver_,
        [this, event] {
            // A copy: the handler may stop the watch, and the poller with it.
            if (const std::function<void()> handler = events_.*event) {
                handler();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace vendlore
