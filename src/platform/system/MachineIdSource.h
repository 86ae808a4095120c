// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"

// Shared by the per-system files that read the machine identifier (MachineId<System>.cpp).
namespace vendlore {

// Errors of the identifier source carry its label twice over, as the page has always shown them.
Error MachineIdSourceError(const std::string& text);

// The identifier without the surrounding line feeds and white space the sources add.
std::string_view TrimMachineId(std::string_view text);

}  // namespace vendlore
