// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/BlockHash.h"

#include <gtest/gtest.h>

#include <string>

namespace vendlore {
namespace {

std::string Hex(const BlockKey& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : key) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// The stored keys must never change: XXH3-128 (as `xxhsum -H2` prints it) and the hash that
// histories of schema 1 hold.
TEST(BlockHash, GivesTheKnownKeys) {
    const struct {
        const char* block;
        const char* xxh3;
        const char* legacy;
    } rows[] = {
        {"", "99aa06d3014798d86001c324468d497f", "d15b27de97575af0aba35a55b8e6f734"},
        {"abc", "06b05ab6733a618578af5f94892f3950", "d5f5818d9df61ed85a45b42e40335f29"},
        {"Your vendor has sold an item. Details:\n Iron Sword\n",
         "c021ac31adb3e962aa10318bd2961d69", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.block);
        EXPECT_EQ(Hex(BlockHash(row.block)), row.xxh3);
        if (row.legacy != nullptr) {
            EXPECT_EQ(Hex(LegacyBlockHash(row.block)), row.legacy);
        }
    }
}

}  // namespace
}  // namespace vendlore
