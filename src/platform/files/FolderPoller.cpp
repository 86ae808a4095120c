#include "platform/files/FolderPoller.h"

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace vendlore {
namespace {

struct EntryStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const EntryStamp&) const = default;
};
using Listing = std::map<std::string, EntryStamp>;

// One look at the folder: its matching entries, or why there are none to be had.
struct Look {
    enum class Found { Listed, Missing, Unreadable } found = Found::Listed;
    Listing listing;
};

Look List(const std::string& folder, const std::string& suffix, const AbortSignal& stop) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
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
        std::string name = entry.path().filename().string();
        if (!name.ends_with(suffix)) {
            continue;
        }
        // An entry that vanished meanwhile, or cannot be looked at, counts with what is known.
        std::error_code unknown;
        EntryStamp stamp{entry.file_size(unknown), entry.last_write_time(unknown)};
        look.listing.emplace(std::move(name), stamp);
    }
    return look;
}

// True when an entry of `now` is new or differs from `before`; removals do not count.
bool AddsOrChanges(const Listing& before, const Listing& now) {
    for (const auto& [name, stamp] : now) {
        const auto known = before.find(name);
        if (known == before.end() || known->second != stamp) {
            return true;
        }
    }
    return false;
}

}  // namespace

FolderPoller::FolderPoller(std::string folder, std::string suffix,
                           std::chrono::milliseconds interval, bool present, Events events)
    : folder_(std::move(folder)),
      suffix_(std::move(suffix)),
      interval_(interval),
      events_(std::move(events)),
      thread_([this, present] { run(present); }) {}

FolderPoller::~FolderPoller() {
    stop_.Abort();
    thread_.join();
}

void FolderPoller::run(bool present) {
    std::optional<Listing> last;  // of the last look that found the folder
    do {
        Look look = List(folder_, suffix_, stop_);
        if (stop_.aborted()) {
            break;
        }
        switch (look.found) {
            case Look::Found::Unreadable: continue;
            case Look::Found::Missing:
                if (present) {
                    post(&Events::lost);
                }
                present = false;
                last.reset();
                continue;
            case Look::Found::Listed: break;
        }
        if (!present) {
            post(&Events::appeared);
        } else if (last && AddsOrChanges(*last, look.listing)) {
            post(&Events::changed);
        }
        present = true;
        last = std::move(look.listing);
    } while (stop_.SleepFor(interval_));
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
