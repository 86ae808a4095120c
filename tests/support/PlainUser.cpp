// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/PlainUser.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vendlore::test {
namespace {

// Through the system calls: libcap is no dependency of ours.
bool Capabilities(__user_cap_data_struct (&data)[2]) {
    // Version 3 passes 64 capability bits as two 32-bit structs, hence the array of two. Pid 0
    // means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

// All three capabilities have numbers below 32, so their bits lie in data[0] and data[1] needs no
// mask.
constexpr uint32_t kOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

}  // namespace

PlainUser::PlainUser() {
    __user_cap_data_struct data[2] = {};
    // With none of the three in effect, changed_ stays false and the destructor does nothing.
    if (!Capabilities(data) || (data[0].effective & kOverrides) == 0) {
        return;
    }
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    // Only the effective set shrinks. The permitted set keeps the bits, which is what lets the
    // destructor raise them again on this same thread.
    data[0].effective &= ~kOverrides;
    changed_ = SetCapabilities(data);
    EXPECT_TRUE(changed_) << "cannot set aside the capabilities that override file modes";
}

PlainUser::~PlainUser() {
    __user_cap_data_struct data[2] = {};
    if (changed_ && Capabilities(data)) {
        data[0].effective = effective_[0];
        data[1].effective = effective_[1];
        EXPECT_TRUE(SetCapabilities(data));
    }
}

}  // namespace vendlore::test
