// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/painter/RasterCache.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/log/LineLogger.h"

namespace vendlore {

// Holds rasterised images in a map shared between threads and clears stale ones from a background
// thread. Lookups take the lock shared and return a copy, so a result outlives the entry's removal
// or replacement. Find ignores the expiry time: an expired entry is still returned until a purge
// drops it. The janitor reads the cache duration once, as it starts, so a later SetCacheDuration
// does not change its period.
std::optional<rasterInfo> RasterCache::Find(const std::string& key) const {
    const std::shared_lock lock(rasterMutex_);
    const auto found = rasters_.find(key);
    if (found == rasters_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The caller fills in `expires` beforehand; cacheDuration_ is not applied here. An existing key's
// image is replaced.
void RasterCache::Store(const std::string& key, rasterInfo info) {
    const std::unique_lock lock(rasterMutex_);
    rasters_.insert_or_assign(key, std::move(info));
}

std::size_t RasterCache::Size() const {
    const std::shared_lock lock(rasterMutex_);
    return rasters_.size();
}

void RasterCache::Reset() {
    std::map<std::string, rasterInfo> old;
    {
        const std::unique_lock lock(rasterMutex_);
        rasters_.swap(old);
    }
    // `old` and its images are freed here, outside the lock.
}

void RasterCache::PurgeExpired(Clock::time_point now) {
    const std::unique_lock lock(rasterMutex_);
    std::erase_if(rasters_, [now](const auto& entry) { return entry.second.expires < now; });
}

std::chrono::nanoseconds RasterCache::CacheDuration() const {
    const std::shared_lock lock(rasterMutex_);
    return cacheDuration_;
}

void RasterCache::SetCacheDuration(std::chrono::nanoseconds duration) {
    const std::unique_lock lock(rasterMutex_);
    cacheDuration_ = duration;
}

RasterCache& Rasters() {
    static RasterCache* const cache = new RasterCache;  // never destroyed, see the header
    return *cache;
}

void SvgCacheReset() {
    Rasters().Reset();
}

// Five minutes give 150 seconds. A zero or negative duration gives one second, which keeps the
// janitor's loop from spinning.
std::chrono::nanoseconds JanitorPeriod(std::chrono::nanoseconds cacheDuration) {
    return std::max<std::chrono::nanoseconds>(cacheDuration / 2, std::chrono::seconds(1));
}

void svgCacheJanitor() {
    static std::once_flag janitorOnce;
    std::call_once(janitorOnce, [] {
        const std::chrono::nanoseconds delay = JanitorPeriod(Rasters().CacheDuration());
        try {
            // Detached and never stopped: it holds no lock while asleep, and the cache it
            // purges outlives every static destructor.
            std::thread([delay] {
                for (;;) {
                    std::this_thread::sleep_for(delay);
                    Rasters().PurgeExpired(RasterCache::Clock::now());
                }
            }).detach();
        } catch (const std::system_error& error) {
            // Caught inside call_once, so the flag counts as done and later calls do not try
            // again.
            LogLine("Raster cache janitor not started:", error.what());
        }
    });
}

}  // namespace vendlore
