#include "core/json/JsonString.h"

#include <array>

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

void AppendUnicodeEscape(std::string& out, unsigned code) {
    const char escape[] = {'\\',
                           'u',
                           kHexDigits[(code >> 12) & 0xF],
                           kHexDigits[(code >> 8) & 0xF],
                           kHexDigits[(code >> 4) & 0xF],
                           kHexDigits[code & 0xF]};
    out.append(escape, sizeof escape);
}

void AppendEscapedAscii(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: AppendUnicodeEscape(out, c);  // other controls, <, > and &
    }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        size_t plainEnd = i;
        while (plainEnd < text.size() && kPlainBytes[static_cast<unsigned char>(text[plainEnd])]) {
            ++plainEnd;
        }
        out.append(text.data() + i, plainEnd - i);
        i = plainEnd;
        if (i == text.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            AppendEscapedAscii(out, c);
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        const size_t length = utf8::SequenceLength(rest);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        const char32_t code = utf8::Decode(rest, length);
        if (code == 0x2028 || code == 0x2029) {
            AppendUnicodeEscape(out, code);
        } else {
            out.append(rest.data(), length);
        }
        i += length;
    }
    out.push_back('"');
}

}  // namespace vendlore
