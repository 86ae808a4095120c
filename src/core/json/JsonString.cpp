// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/json/JsonString.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/receipts/Utf8.h"

namespace vendlore {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes written as they are: printable ASCII other than the quote, the backslash and the three
// characters that are unsafe inside HTML.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
    }
    return plain;
}();

#if defined(__SSE2__)

constexpr size_t kBlock = 16;

// One bit for each of the kBlock bytes from `bytes` on that is not plain.
unsigned SpecialBytes(const char* bytes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    // Signed: below 0x20 catches the controls and every byte from 0x80 up. '<' and '>' differ
    // only in bit 1, '"' and '&' only in bit 2.
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x02)), _mm_set1_epi8('>')),
                     _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x04)), _mm_set1_epi8('&'))));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// How many bytes from `bytes` on, at most kBlock, are plain. Looking at a block at a time is
// what makes long runs of ordinary text cheap.
size_t PlainPrefix(const char* bytes) {
    const unsigned mask = SpecialBytes(bytes);
    return mask == 0 ? kBlock : static_cast<size_t>(std::countr_zero(mask));
}

// Where the plain bytes from `at` on end, for the last bytes of a text of at least kBlock
// bytes: the text's last block is read again, less the bytes before `at`.
size_t PlainTailEnd(const char* data, size_t size, size_t at) {
    const unsigned mask = SpecialBytes(data + size - kBlock) >> (at + kBlock - size);
    return mask == 0 ? size : at + static_cast<size_t>(std::countr_zero(mask));
}

#else

constexpr size_t kBlock = 8;
constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// High bit set in (at least) the lowest byte of `word` that is below n (n at most 0x80); bytes
// above a flagged one may be flagged wrongly, the lowest never is.
constexpr uint64_t BytesBelow(uint64_t word, uint8_t n) {
    return (word - kOnes * n) & ~word & kHighBits;
}

constexpr uint64_t BytesEqual(uint64_t word, uint8_t c) {
    return BytesBelow(word ^ (kOnes * c), 1);
}

// How many bytes from `bytes` on, at most kBlock, are plain, a word at a time.
size_t PlainPrefix(const char* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        // '<' and '>' differ only in bit 1, '"' and '&' only in bit 2.
        const uint64_t special = (word & kHighBits) | BytesBelow(word, 0x20) |
                                 BytesEqual(word | (kOnes * 0x02), '>') |
                                 BytesEqual(word | (kOnes * 0x04), '&') | BytesEqual(word, '\\');
        return special == 0 ? kBlock : static_cast<size_t>(std::countr_zero(special)) / 8;
    } else {
        size_t count = 0;
        while (count < kBlock && kPlainBytes[static_cast<unsigned char>(bytes[count])]) {
            ++count;
        }
        return count;
    }
}

#endif

// Counts instead of writing, so a document's size is known before it is written.
struct SizeCounter {
    size_t size = 0;
    void append(const char*, size_t count) { size += count; }
    void push_back(char) { ++size; }
};

// Grows the string piece by piece, for callers that append to it between strings.
struct StringAppender {
    std::string& out;
    void append(const char* bytes, size_t count) { out.append(bytes, count); }
    void push_back(char c) { out.push_back(c); }
};

template <typename Out>
void AppendUnicodeEscape(Out& out, unsigned code) {
    const char escape[] = {'\\',
                           'u',
                           kHexDigits[(code >> 12) & 0xF],
                           kHexDigits[(code >> 8) & 0xF],
                           kHexDigits[(code >> 4) & 0xF],
                           kHexDigits[code & 0xF]};
    out.append(escape, sizeof escape);
}

template <typename Out>
void AppendEscapedAscii(Out& out, unsigned char c) {
    switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        default: AppendUnicodeEscape(out, c);  // other controls, <, > and &
    }
}

// Copies each run of bytes that need no escape at once: plain ASCII and well-formed UTF-8
// other than U+2028 and U+2029.
template <typename Out>
void WriteJsonString(Out& out, std::string_view text) {
    out.push_back('"');
    const char* const data = text.data();
    const size_t size = text.size();
    size_t runStart = 0;
    size_t i = 0;
    while (true) {
        while (i + kBlock <= size) {
            const size_t plain = PlainPrefix(data + i);
            i += plain;
            if (plain < kBlock) {
                break;
            }
        }
#if defined(__SSE2__)
        if (i < size && i + kBlock > size && size >= kBlock) {
            i = PlainTailEnd(data, size, i);
        }
#endif
        while (i < size && kPlainBytes[static_cast<unsigned char>(data[i])]) {
            ++i;
        }
        if (i == size) {
            break;
        }
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80) {
            const std::string_view rest = text.substr(i);
            const size_t length = utf8::SequenceLength(rest);
            if (length != 0) {
                const char32_t code = utf8::Decode(rest, length);
                if (code != 0x2028 && code != 0x2029) {
                    i += length;  // part of the run
                    continue;
                }
            }
            out.append(data + runStart, i - runStart);
            if (length == 0) {
                out.append("\\ufffd", 6);
                ++i;
            } else {
                AppendUnicodeEscape(out, utf8::Decode(rest, length));
                i += length;
            }
            runStart = i;
            continue;
        }
        out.append(data + runStart, i - runStart);
        AppendEscapedAscii(out, c);
        runStart = ++i;
    }
    out.append(data + runStart, size - runStart);
    out.push_back('"');
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    StringAppender appender{out};
    WriteJsonString(appender, text);
}

void AppendJsonString(StringSink& out, std::string_view text) {
    WriteJsonString(out, text);
}

size_t JsonStringSize(std::string_view text) {
    SizeCounter counter;
    WriteJsonString(counter, text);
    return counter.size;
}

}  // namespace vendlore
