// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/json/JsonString.h"
#include "core/receipts/Utf8.h"

namespace vendlore {
namespace {

// The escaping rules written plainly, one byte or one UTF-8 sequence at a time.
std::string ReferenceJsonString(std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    const auto unicodeEscape = [&](char32_t code) {
        return std::string("\\u") + kHex[(code >> 12) & 0xF] + kHex[(code >> 8) & 0xF] +
               kHex[(code >> 4) & 0xF] + kHex[code & 0xF];
    };
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the ASCII test below
        // without this cast.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    // Controls without a short form and the three HTML characters are escaped.
                    // 0x7f is not below 0x20, so it is copied as it is.
                    out += c < 0x20 || c == '<' || c == '>' || c == '&' ? unicodeEscape(c)
                                                                        : std::string(1, c);
            }
            ++i;
            continue;
        }
        const size_t length = utf8::SequenceLength(text.substr(i));
        // A length of 0 means no valid sequence starts here. Only one byte is skipped, so the
        // overlong e0 80 80 gives three replacements, each written as the six characters of the
        // escape and not as the encoded character.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        const char32_t code = utf8::Decode(text.substr(i), length);
        out += code == 0x2028 || code == 0x2029 ? unicodeEscape(code)
                                                : std::string(text.substr(i, length));
        i += length;
    }
    return out + "\"";
}

// Texts made of runs of plain bytes of every length around the scanning width, escapes,
// controls, valid and invalid UTF-8 (stray, overlong, surrogate, too large, cut off).
std::string BentText(std::mt19937_64& random) {
    // The zero byte needs its explicit length, as a view made from the bare literal would end at
    // it and be empty. Pieces may also join up: the cut-off e2 82 directly followed by 80 forms a
    // valid sequence.
    static constexpr std::string_view kPieces[] = {"\"",
                                                   "\\",
                                                   "<",
                                                   ">",
                                                   "&",
                                                   "\n",
                                                   "\r",
                                                   "\t",
                                                   "\b",
                                                   "\f",
                                                   std::string_view("\0", 1),
                                                   "\x1f",
                                                   "\x7f",
                                                   "/",
                                                   "\xc3\xa9",
                                                   "\xe2\x82\xac",
                                                   "\xf0\x9f\x92\xb0",
                                                   "\xe2\x80\xa8",
                                                   "\xe2\x80\xa9",
                                                   "\x80",
                                                   "\xc0\xaf",
                                                   "\xe0\x80\x80",
                                                   "\xed\xa0\x80",
                                                   "\xf4\x90\x80\x80",
                                                   "\xe2\x82",
                                                   "\xf5",
                                                   "\xff"};
    std::string text;
    const int pieces = static_cast<int>(random() % 8);
    for (int k = 0; k < pieces; ++k) {
        // The run may be empty, which lets two pieces touch, or reach 39 letters.
        text.append(random() % 40, static_cast<char>('a' + random() % 26));
        text += kPieces[random() % std::size(kPieces)];
    }
    text.append(random() % 40, 'z');
    // The emptiness test comes first because a remainder by a size of 0 is undefined. The new size
    // is below the old one, so at least one byte goes, and the text may become empty.
    if (!text.empty() && random() % 4 == 0) {
        text.resize(random() % text.size());  // may cut a sequence short
    }
    return text;
}

TEST(JsonString, WritesWhatThePlainRulesWrite) {
    // The fixed seed makes a failing round come up again on the next run of the same build.
    std::mt19937_64 random(42);
    for (int round = 0; round < 50000; ++round) {
        const std::string text = BentText(random);
        const std::string expected = ReferenceJsonString(text);

        // Text already in the string must survive, as the function appends and does not replace.
        std::string appended = "prefix";
        AppendJsonString(appended, text);
        ASSERT_EQ(appended, "prefix" + expected) << testing::PrintToString(text);

        // Even an empty text needs three bytes, the bracket and two quotes, so the buffer of size
        // 0 has to grow every time. One of 16 has room for 13 bytes between the quotes.
        std::string buffer(round % 3 == 0 ? 0 : 16, '\0');  // a sink that must grow, or not
        StringSink sink(buffer);
        sink.append("[", 1);
        AppendJsonString(sink, text);
        // The buffer began with up to 16 zero bytes, so it can equal the expected text only once
        // it has been cut to what was written.
        sink.Finish();
        ASSERT_EQ(buffer, "[" + expected) << testing::PrintToString(text);

        // The size counts the quotes and the escapes: an empty text gives 2, and a lone '<' gives
        // 8.
        ASSERT_EQ(JsonStringSize(text), expected.size()) << testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace vendlore
