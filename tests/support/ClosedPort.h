// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vendlore::test {

// A port on 127.0.0.1 that is bound but never listens: connecting to it is refused.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace vendlore::test
