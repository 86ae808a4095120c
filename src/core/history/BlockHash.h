// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vendlore {

using BlockKey = std::array<uint8_t, 16>;

// XXH3-128 of a receipt block's bytes in its canonical (big-endian) form, so that the stored
// key is the same on every platform and build: equal blocks must meet again across versions.
BlockKey BlockHash(std::string_view block);

// The hash that histories of schema 1 stored. Kept only to recognise those receipts again:
// the blocks they came from are not stored, so they cannot be hashed anew.
BlockKey LegacyBlockHash(std::string_view block);

}  // namespace vendlore
