// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace vendlore {

// One rasterised image: 8-bit RGBA, not premultiplied, row after row.
struct rasterInfo {
    std::vector<std::uint8_t> pix;
    int w = 0;
    int h = 0;
    std::chrono::steady_clock::time_point expires;
};

inline constexpr std::chrono::nanoseconds kDefaultCacheDuration = std::chrono::minutes(5);

// Rasterised images by key, each with its expiry time, behind a reader/writer lock.
class RasterCache {
public:
    using Clock = std::chrono::steady_clock;

    std::optional<rasterInfo> Find(const std::string& key) const;
    void Store(const std::string& key, rasterInfo info);
    std::size_t Size() const;
    // Replaces the map with a new, empty one.
    void Reset();
    // Drops every entry that expires before `now`; one expiring exactly at `now` stays.
    void PurgeExpired(Clock::time_point now);

    // How long cached things live; the janitor's period derives from it.
    std::chrono::nanoseconds CacheDuration() const;
    void SetCacheDuration(std::chrono::nanoseconds duration);

private:
    mutable std::shared_mutex rasterMutex_;
    std::map<std::string, rasterInfo> rasters_;
    std::chrono::nanoseconds cacheDuration_ = kDefaultCacheDuration;
};

// The program's raster cache. It is never destroyed, so the janitor thread may still use it
// while the program exits.
RasterCache& Rasters();

// Empties the program's raster cache.
void SvgCacheReset();

// Half the cache duration, rounding toward zero, but never less than one second.
std::chrono::nanoseconds JanitorPeriod(std::chrono::nanoseconds cacheDuration);

// Starts, at most once per process, a detached thread that purges the program's raster cache
// every JanitorPeriod(Rasters().CacheDuration()) until the process ends.
void svgCacheJanitor();

}  // namespace vendlore
