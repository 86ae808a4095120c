// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <ostream>

#include "core/appearance/SettingsSchema.h"

namespace vendlore {

// Readable failure messages for appearance records.
inline void PrintTo(const SettingsSchema& record, std::ostream* out) {
    *out << "{theme \"" << record.ThemeName << "\", scale " << record.Scale << ", color \""
         << record.PrimaryColor << "\", cloud \"" << record.CloudName << "\" \""
         << record.CloudConfig << "\", no_animations " << record.DisableAnimations << "}";
}

}  // namespace vendlore
