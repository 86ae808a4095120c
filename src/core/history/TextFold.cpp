// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/TextFold.h"

#include "core/receipts/Utf8.h"

namespace vendlore {
namespace {

// Lowers one code point by range arithmetic. Each result takes as many UTF-8 bytes as its input,
// so the room FoldCase reserves is exactly enough.
char32_t Fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') {
        return c + 0x20;
    }
    if (c < 0xC0) {
        return c;
    }
    if (c <= 0xDE) {
        return c == 0xD7 ? c : c + 0x20;  // not the multiplication sign
    }
    // Pairs here run even capital, odd small letter, so setting the low bit lowers one and keeps
    // the other: 0x100 and 0x101 both give 0x101.
    if (c >= 0x100 && c <= 0x137) {
        return c | 1;
    }
    // In these two stretches the capitals are the odd ones: 0x139 becomes 0x13A, and 0x13A stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return (c & 1) != 0 ? c + 1 : c;
    }
    if (c >= 0x14A && c <= 0x177) {
        return c | 1;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    // 0x3A2 is unassigned; shifting it would turn it into 0x3C2, the final sigma.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {
        return c + 0x20;
    }
    if (c == 0x3C2) {
        return 0x3C3;
    }
    // These sit 0x50 below their small letters, not 0x20: 0x400 becomes 0x450.
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20;
    }
    return c;
}

// The lead byte carries the top bits and each later byte six more: 0x436 is written as D0 B6.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const unsigned char first = static_cast<unsigned char>(text.front());
        if (first < 0x80) {
            out.push_back(first >= 'A' && first <= 'Z' ? static_cast<char>(first + 0x20)
                                                       : static_cast<char>(first));
            text.remove_prefix(1);
            continue;
        }
        const size_t length = utf8::SequenceLength(text);
        // Only one byte is passed over, so well-formed characters right after a bad byte are still
        // folded.
        if (length == 0) {
            out.push_back(text.front());
            text.remove_prefix(1);
            continue;
        }
        AppendUtf8(out, Fold(utf8::Decode(text, length)));
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace vendlore
