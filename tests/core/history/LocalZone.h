// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vendlore::test {

// Sets the process's local time zone (a POSIX TZ rule, no zone files needed) for one test and
// puts the old one back afterwards.
class LocalZone {
public:
    explicit LocalZone(const char* rule) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    ~LocalZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<std::string> old_;
};

// Central European time: UTC+1, and UTC+2 from the last Sunday of March to the last of October.
inline constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace vendlore::test
