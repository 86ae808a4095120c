// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/BlockHash.h"

#include <algorithm>
#include <iterator>

#define XXH_INLINE_ALL  // header only: no library to link or ship
#include <xxhash.h>

namespace vendlore {
namespace {

// Turns a block's bytes into 16-byte keys in two ways whose results do not match each other.
// BlockHash takes XXH3; LegacyBlockHash runs two 64-bit lanes over the block and finishes each
// through this mixer. Both fix the byte order of the key, so it does not depend on the machine.
// The constants and the order of steps in the legacy path must stay as they are, or stored keys no
// longer match.
uint64_t Mix(uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9u;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBu;
    h ^= h >> 31;
    return h;
}

uint64_t LoadLittleEndian(const char* bytes, size_t count) {
    uint64_t word = 0;
    for (size_t k = 0; k < count; ++k) {
        // Without the unsigned char step, a byte of 0x80 or more could sign-extend over the higher
        // bytes.
        word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    }
    return word;
}

}  // namespace

BlockKey BlockHash(std::string_view block) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(block.data(), block.size()));
    BlockKey key;
    static_assert(sizeof canonical.digest == sizeof key);
    std::copy(std::begin(canonical.digest), std::end(canonical.digest), key.begin());
    return key;
}

BlockKey LegacyBlockHash(std::string_view block) {
    // Two independent 64-bit lanes over the same 8-byte words.
    uint64_t a = 0x243F6A8885A308D3u ^ block.size();
    // The length enters both seeds because the tail word cannot tell missing bytes from zero
    // bytes.
    uint64_t b = 0x13198A2E03707344u + block.size() * 0x9E3779B97F4A7C15u;
    size_t k = 0;
    for (; k + 8 <= block.size(); k += 8) {
        const uint64_t word = LoadLittleEndian(block.data() + k, 8);
        a = (a ^ word) * 0x9E3779B97F4A7C15u;
        a ^= a >> 32;
        b = (b + word) * 0xC2B2AE3D27D4EB4Fu;
        b = (b << 31) | (b >> 33);
    }
    // The 0 to 7 bytes left over: a block of 20 bytes stops at k = 16 and loads 4 here.
    const uint64_t tail = LoadLittleEndian(block.data() + k, block.size() - k);
    a = Mix(a ^ tail ^ 0xA4093822299F31D0u);
    // Uses the finished `a`, so this must follow the line above.
    b = Mix(b + tail + a);
    BlockKey hash{};
    for (size_t byte = 0; byte < 8; ++byte) {
        hash[byte] = static_cast<uint8_t>(a >> (8 * byte));
        hash[8 + byte] = static_cast<uint8_t>(b >> (8 * byte));
    }
    return hash;
}

}  // namespace vendlore
