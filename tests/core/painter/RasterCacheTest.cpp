// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "core/painter/CacheDuration.h"
#include "core/painter/RasterCache.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Covers how long cached rasters live and how they are removed. A duration text becomes a
// lifetime, the lifetime gives the janitor's period, and purging drops entries by their expiry
// time. The parsing and purge tests work on local values, while the environment and janitor tests
// change process-wide state and put it back at their end.
TEST(CacheDuration, ParsesDurationTextsAndDerivesTheJanitorPeriod) {
    struct Row {
        const char* text;
        std::optional<nanoseconds> parsed;  // nothing: invalid, the default stays
        // Half the lifetime, but at least one second: 3s gives 1500ms, while 1s would give 500ms
        // and is raised to 1s. Zero and negative lifetimes get the minimum too. Invalid text falls
        // back to 5 minutes, hence 150s.
        nanoseconds period;
    };
    // The two longest texts are the exact ends of a signed 64-bit count of nanoseconds. The
    // negative end reaches one nanosecond further, so the same digits without the sign overflow
    // and are invalid.
    const Row rows[] = {
        {"300ms", 300ms, 1s},
        {"1.5h", 90min, 45min},
        {"2h45m", 165min, 82min + 30s},
        {"10s", 10s, 5s},
        {"3s", 3s, 1500ms},
        {"1s", 1s, 1s},
        {"0", 0ns, 1s},
        {"-0", 0ns, 1s},
        {"-5m", -5min, 1s},
        {"+3m", 3min, 90s},
        {".5s", 500ms, 1s},
        {"5.s", 5s, 2500ms},
        {"1.000000001s", 1000000001ns, 1s},
        {"3ns", 3ns, 1s},
        {"1us", 1us, 1s},
        {"1\xC2\xB5s", 1us, 1s},  // micro sign
        {"1\xCE\xBCs", 1us, 1s},  // Greek mu
        {"1h1m1s1ms1us1ns", 1h + 1min + 1s + 1ms + 1us + 1ns,
         (1h + 1min + 1s + 1ms + 1us + 1ns) / 2},
        {"2562047h47m16.854775807s", nanoseconds::max(), nanoseconds::max() / 2},
        {"-2562047h47m16.854775808s", nanoseconds::min(), 1s},
        {"2562047h47m16.854775808s", std::nullopt, 150s},  // one past the largest
        {"abc", std::nullopt, 150s},
        {"", std::nullopt, 150s},
        {"1", std::nullopt, 150s},  // a number needs its unit
        {"00", std::nullopt, 150s},
        {"+", std::nullopt, 150s},
        {".s", std::nullopt, 150s},
        {"1d", std::nullopt, 150s},
        {"1S", std::nullopt, 150s},
        {"1s ", std::nullopt, 150s},
        {" 1s", std::nullopt, 150s},
        {"1s-2s", std::nullopt, 150s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        EXPECT_EQ(ParseDuration(row.text), row.parsed);
        const nanoseconds duration = CacheDurationFromText(row.text);
        EXPECT_EQ(duration, row.parsed.value_or(5min));
        EXPECT_EQ(JanitorPeriod(duration), row.period);
    }
    // A null text, which is what getenv returns for an unset variable, counts as invalid and gives
    // the default.
    EXPECT_EQ(CacheDurationFromText(nullptr), 5min);
    EXPECT_EQ(JanitorPeriod(5min), 150s);
}

TEST(CacheDuration, ComesFromTheEnvironment) {
    ASSERT_EQ(::setenv(kCacheDurationVariable, "10s", 1), 0);
    EXPECT_EQ(CacheDurationFromEnvironment(), 10s);
    ASSERT_EQ(::setenv(kCacheDurationVariable, "ten seconds", 1), 0);
    EXPECT_EQ(CacheDurationFromEnvironment(), 5min);
    // Leaves the variable unset, so later tests in this process see the default.
    ASSERT_EQ(::unsetenv(kCacheDurationVariable), 0);
    EXPECT_EQ(CacheDurationFromEnvironment(), 5min);
}

// The four bytes differ from each other, so a test can tell that the pixels come back complete and
// in order.
rasterInfo Raster(RasterCache::Clock::time_point expires) {
    return rasterInfo{{1, 2, 3, 4}, 1, 1, expires};
}

TEST(RasterCache, PurgeDropsOnlyWhatExpiredBeforeNow) {
    RasterCache cache;
    const RasterCache::Clock::time_point now = RasterCache::Clock::now();
    cache.Store("past", Raster(now - 1ns));
    // Expires exactly at the purge time and must survive it; only an expiry strictly earlier is
    // dropped.
    cache.Store("now", Raster(now));
    cache.Store("future", Raster(now + 1ns));

    cache.PurgeExpired(now);
    EXPECT_FALSE(cache.Find("past"));
    ASSERT_TRUE(cache.Find("now"));
    EXPECT_EQ(cache.Find("now")->pix, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(cache.Find("future"));

    // One nanosecond later the entry named now is past, while future has just reached its own
    // boundary and stays.
    cache.PurgeExpired(now + 1ns);
    EXPECT_FALSE(cache.Find("now"));
    EXPECT_TRUE(cache.Find("future"));

    cache.Reset();
    EXPECT_EQ(cache.Size(), 0u);
}

TEST(RasterCache, TheJanitorPurgesTheProgramCache) {
    // A zero lifetime gives the shortest period, one second.
    Rasters().SetCacheDuration(0s);
    Rasters().Store("stale", Raster(RasterCache::Clock::now() - 1ms));
    Rasters().Store("fresh", Raster(RasterCache::Clock::now() + 1h));
    svgCacheJanitor();
    svgCacheJanitor();  // a second start adds no second loop

    // Polling ends as soon as the entry is gone, and the generous deadline keeps a slow machine
    // from failing the test or a dead janitor from hanging it.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (Rasters().Find("stale") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(Rasters().Find("stale"));
    EXPECT_TRUE(Rasters().Find("fresh"));

    SvgCacheReset();
    EXPECT_EQ(Rasters().Size(), 0u);
    // The program cache outlives this test, so the default lifetime is restored.
    Rasters().SetCacheDuration(kDefaultCacheDuration);
}

}  // namespace
}  // namespace vendlore
