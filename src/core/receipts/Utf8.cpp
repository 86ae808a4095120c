// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/receipts/Utf8.h"

namespace vendlore::utf8 {
namespace {

// Measures and decodes one UTF-8 sequence at a time. SequenceLength does all the checking, and
// Decode trusts the length it is given, so a result of 0 must not be passed on to it.
bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

}  // namespace

size_t SequenceLength(std::string_view bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (b0 < 0x80) {
        return 1;
    }
    size_t length = 0;
    // Only the second byte's range depends on the lead byte; later bytes take the full 0x80 to
    // 0xBF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (InRange(b0, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(b0, 0xE0, 0xEF)) {
        length = 3;
        if (b0 == 0xE0) {
            secondLow = 0xA0;  // no overlong forms
        } else if (b0 == 0xED) {
            secondHigh = 0x9F;  // no surrogates
        }
    } else if (InRange(b0, 0xF0, 0xF4)) {
        length = 4;
        if (b0 == 0xF0) {
            // F0 80 to F0 8F would encode values below U+10000, which fit in three bytes.
            secondLow = 0x90;
        } else if (b0 == 0xF4) {
            secondHigh = 0x8F;  // nothing beyond U+10FFFF
        }
    } else {
        return 0;
    }
    // The size test comes first, so a truncated sequence is rejected before its missing bytes are
    // read.
    if (bytes.size() < length ||
        !InRange(static_cast<unsigned char>(bytes[1]), secondLow, secondHigh)) {
        return 0;
    }
    for (size_t k = 2; k < length; ++k) {
        if (!InRange(static_cast<unsigned char>(bytes[k]), 0x80, 0xBF)) {
            return 0;
        }
    }
    return length;
}

// Strips each byte's marker bits and joins the rest, six per continuation byte: E2 82 AC gives
// 0x2000 | 0x80 | 0x2C = U+20AC.
char32_t Decode(std::string_view bytes, size_t length) {
    const auto b = [&](size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[k]));
    };
    switch (length) {
        case 1: return b(0);
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                   (b(3) & 0x3F);
    }
}

}  // namespace vendlore::utf8
