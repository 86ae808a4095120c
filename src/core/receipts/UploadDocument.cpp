#include "core/receipts/UploadDocument.h"

#include <array>
#include <charconv>

#include "core/receipts/Utf8.h"

namespace vendlore {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kStreamChunk = 1 << 16;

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
    const char escape[] = {'\\', 'u', kHexDigits[(code >> 12) & 0xF], kHexDigits[(code >> 8) & 0xF],
                           kHexDigits[(code >> 4) & 0xF], kHexDigits[code & 0xF]};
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

// Escapes so that the text is safe inside HTML and JavaScript as well as JSON; bytes that are
// not valid UTF-8 become U+FFFD.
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

void AppendKey(std::string& out, std::string_view key) {
    out += "      \"";
    out += key;
    out += "\": ";
}

void AppendTextMember(std::string& out, std::string_view key, std::string_view text) {
    AppendKey(out, key);
    AppendJsonString(out, text);
    out += ",\n";
}

void AppendNumberMember(std::string& out, std::string_view key, int64_t number) {
    AppendKey(out, key);
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
    out += ",\n";
}

void AppendReceipt(std::string& out, const Receipt& r) {
    out += "    {\n";
    AppendTextMember(out, "item", r.Item);
    AppendNumberMember(out, "quantity", r.Quantity);
    AppendNumberMember(out, "price", r.Price);
    AppendTextMember(out, "order_type", r.OrderType);
    AppendTextMember(out, "buyer", r.Buyer);
    AppendTextMember(out, "seller", r.Seller);
    AppendTextMember(out, "location", r.Location);
    AppendTextMember(out, "date", r.Date);
    AppendTextMember(out, "index", r.Index);
    AppendKey(out, "raw");
    AppendJsonString(out, r.Raw);
    out += "\n    }";
}

// Room for a receipt: its texts, the fixed keys and layout, and the escapes its raw block's
// line feeds need. Reserving it up front spares a large document most reallocations.
size_t ExpectedSize(const Receipt& r) {
    constexpr size_t kLayout = 256;
    return kLayout + r.Item.size() + r.OrderType.size() + r.Buyer.size() + r.Seller.size() +
           r.Location.size() + r.Date.size() + r.Index.size() + r.Raw.size() + r.Raw.size() / 16;
}

// Writes the document into `out`, calling `flush` after each receipt so that a caller may hand
// the bytes on and empty `out`.
template <typename Flush>
void WriteDocument(const Receipts& rs, std::string& out, Flush flush) {
    if (!rs.Receipts) {
        out += "{\n  \"Receipts\": null\n}";
        return;
    }
    const std::vector<Receipt>& list = *rs.Receipts;
    if (list.empty()) {
        out += "{\n  \"Receipts\": []\n}";
        return;
    }
    out += "{\n  \"Receipts\": [\n";
    for (size_t k = 0; k < list.size(); ++k) {
        AppendReceipt(out, list[k]);
        out += k + 1 < list.size() ? ",\n" : "\n";
        flush(out);
    }
    out += "  ]\n}";
}

}  // namespace

std::string EncodeUploadDocument(const Receipts& rs) {
    std::string out;
    if (rs.Receipts) {
        size_t expected = 32;
        for (const Receipt& r : *rs.Receipts) {
            expected += ExpectedSize(r);
        }
        out.reserve(expected);
    }
    WriteDocument(rs, out, [](std::string&) {});
    return out;
}

void StreamUploadDocument(const Receipts& rs, const std::function<void(std::string_view)>& write) {
    std::string chunk;
    chunk.reserve(2 * kStreamChunk);
    WriteDocument(rs, chunk, [&](std::string& out) {
        if (out.size() >= kStreamChunk) {
            write(out);
            out.clear();
        }
    });
    write(chunk);
}

}  // namespace vendlore
