// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// The shared appearance settings record as the toolkit stores it in settings.json. Fields are
// in file order; each starts at its value for an absent member.
struct SettingsSchema {
    std::string ThemeName{};         // "theme": "dark", "light", or empty for the system's
    float Scale = 0;                 // "scale": 0 or less means automatic (1.0)
    std::string PrimaryColor{};      // "primary_color"
    std::string CloudName{};         // "cloud_name"
    std::string CloudConfig{};       // "cloud_config"
    bool DisableAnimations = false;  // "no_animations"

    bool operator==(const SettingsSchema&) const = default;
};

// Decodes the first JSON value in `bytes` into `record`. Keys match without regard to case,
// null members and unknown keys are skipped. A syntax error, an empty text ("EOF"), nesting
// deeper than kMaxJsonDepth or a value other than an object changes nothing; a member of the wrong
// type keeps its field, the other members are still taken, and the first such error is returned.
Status DecodeSettingsSchema(std::string_view bytes, SettingsSchema& record);

// Compact JSON with all six members in file order, no line feed at the end.
Result<std::string> EncodeSettingsSchema(const SettingsSchema& record);

// The shortest decimal that reads back as the same float; exponent form only below 1e-6 or
// from 1e21 on (0.8f gives "0.8", 1e-7f gives "1e-7").
Result<std::string> FormatScale(float scale);

}  // namespace vendlore
