// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace vendlore::test {

// While it lives, the calling thread meets file modes as a user without privileges does: run as
// root (as in CI), it sets aside the capabilities that override them, so a file of mode 0400 or
// another user's file takes no writes. Threads started meanwhile inherit that. For anyone else
// it changes nothing: modes hold already.
class PlainUser {
public:
    PlainUser();
    ~PlainUser();
    PlainUser(const PlainUser&) = delete;
    PlainUser& operator=(const PlainUser&) = delete;

private:
    uint32_t effective_[2] = {0, 0};
    bool changed_ = false;
};

}  // namespace vendlore::test
