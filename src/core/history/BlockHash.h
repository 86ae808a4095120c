#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vendlore {

// A 128-bit hash of a receipt block's bytes that stays the same on every platform and build:
// it is stored, and equal blocks must meet again across versions.
std::array<uint8_t, 16> BlockHash(std::string_view block);

}  // namespace vendlore
