#include "core/receipts/UploadDocument.h"

#include <string_view>

#include "core/receipts/Utf8.h"

namespace vendlore {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kHexDigits[(code >> shift) & 0xF]);
    }
}

bool NeedsEscapeOrDecoding(unsigned char c) {
    return c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&';
}

// End of the run of bytes from `from` on that are written as they are.
size_t PlainRunEnd(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size() && !NeedsEscapeOrDecoding(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return end;
}

// Escapes so that the text is safe inside HTML and JavaScript as well as JSON.
void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        const size_t plainEnd = PlainRunEnd(text, i);
        if (plainEnd > i) {
            out.append(text.substr(i, plainEnd - i));
            i = plainEnd;
            continue;
        }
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
                case '<':
                case '>':
                case '&': AppendUnicodeEscape(out, c); break;
                default:
                    if (c < 0x20) {
                        AppendUnicodeEscape(out, c);
                    } else {
                        out.push_back(static_cast<char>(c));
                    }
            }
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
            out.append(rest.substr(0, length));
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
    out += std::to_string(number);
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

}  // namespace

std::string EncodeUploadDocument(const Receipts& rs) {
    if (!rs.Receipts) {
        return "{\n  \"Receipts\": null\n}";
    }
    const std::vector<Receipt>& list = *rs.Receipts;
    if (list.empty()) {
        return "{\n  \"Receipts\": []\n}";
    }
    std::string out = "{\n  \"Receipts\": [\n";
    for (size_t k = 0; k < list.size(); ++k) {
        AppendReceipt(out, list[k]);
        out += k + 1 < list.size() ? ",\n" : "\n";
    }
    out += "  ]\n}";
    return out;
}

}  // namespace vendlore
