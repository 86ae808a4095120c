// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// This machine's identifier as the system keeps it (macOS: the platform UUID reported by ioreg;
// Linux: /etc/machine-id, else /var/lib/dbus/machine-id; Windows: the MachineGuid registry value),
// read by this system's MachineId<System>.cpp.
Result<std::string> ReadMachineId();

// The platform UUID from the output of "ioreg -rd1 -c IOPlatformExpertDevice".
Result<std::string> ParseIoregOutput(std::string_view output);

// The client identifier: lower-case hex HMAC-SHA256 of the application identifier keyed by the
// machine identifier.
std::string ClientIdentifier(std::string_view machineId, std::string_view appId);

}  // namespace vendlore
