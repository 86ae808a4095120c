// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstdlib>

#include "core/files/UserFolders.h"

namespace vendlore {

// Views the environment's own bytes, valid until the environment changes; unset reads as empty.
std::string_view EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace vendlore
