// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <string_view>

namespace vendlore {

struct ScalePreset {
    std::string_view name;
    float scale;  // compared exactly with the record's Scale
};

// The scale presets offered by every appearance editor, in display order.
inline constexpr std::array<ScalePreset, 5> kScalePresets{{
    {"Tiny", 0.5f},
    {"Small", 0.8f},
    {"Normal", 1.0f},
    {"Large", 1.3f},
    {"Huge", 1.8f},
}};

// The theme's text size in points at scale 1: the application font divided by the running
// scale, which ApplyScale multiplied into it.
float ThemeTextSize();

}  // namespace vendlore
