// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "support/PortableEnvironment.h"

namespace vendlore::test {

// Sets an environment variable for one test and puts the old value (or its absence) back.
// Only while no other thread reads the environment.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        SetEnvironment(name, value.c_str());
    }
    ~ScopedEnvironment() {
        if (old_) {
            SetEnvironment(name_, old_->c_str());
        } else {
            UnsetEnvironment(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace vendlore::test
