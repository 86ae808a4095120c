// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <chrono>

#include "core/AbortSignal.h"

namespace vendlore {
namespace {

// SleepFor returns true after a full sleep and false once Abort was called, here without waiting
// out the hour.
TEST(AbortSignal, SleepEndsAtOnceWhenAborted) {
    AbortSignal signal;
    EXPECT_TRUE(signal.SleepFor(std::chrono::milliseconds(1)));
    signal.Abort();
    EXPECT_FALSE(signal.SleepFor(std::chrono::hours(1)));
}

}  // namespace
}  // namespace vendlore
