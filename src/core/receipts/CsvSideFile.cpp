#include "core/receipts/CsvSideFile.h"

#include <charconv>

#include "core/receipts/Utf8.h"

namespace vendlore {
namespace {

constexpr std::string_view kHeader = "item,quantity,price,order_type,buyer,seller,location,date\n";
constexpr size_t kRowLayout = 50;  // separators, numbers, line end and a few quotes
constexpr size_t kStreamChunk = 1 << 16;

bool IsUnicodeWhiteSpace(char32_t c) {
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case U' ':
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool StartsWithWhiteSpace(std::string_view field) {
    const size_t length = utf8::SequenceLength(field);
    return length != 0 && IsUnicodeWhiteSpace(utf8::Decode(field, length));
}

bool NeedsQuotes(std::string_view field) {
    if (field.empty()) {
        return false;
    }
    if (field == "\\.") {
        return true;
    }
    return field.find_first_of(",\"\r\n") != std::string_view::npos || StartsWithWhiteSpace(field);
}

void AppendField(std::string& out, std::string_view field) {
    if (!NeedsQuotes(field)) {
        out.append(field);
        return;
    }
    out.push_back('"');
    size_t from = 0;
    for (size_t quote = field.find('"'); quote != std::string_view::npos;
         quote = field.find('"', from)) {
        out.append(field.substr(from, quote + 1 - from));
        out.push_back('"');
        from = quote + 1;
    }
    out.append(field.substr(from));
    out.push_back('"');
}

void AppendNumber(std::string& out, int64_t number) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

void AppendRow(std::string& out, const Receipt& r) {
    AppendField(out, r.Item);
    out += ',';
    AppendNumber(out, r.Quantity);
    out += ',';
    AppendNumber(out, r.Price);
    for (const std::string* text : {&r.OrderType, &r.Buyer, &r.Seller, &r.Location, &r.Date}) {
        out += ',';
        AppendField(out, *text);
    }
    out += '\n';
}

}  // namespace

std::string CsvSideFilePath(std::string_view mailPath) {
    for (size_t k = mailPath.size(); k > 0; --k) {
        const char c = mailPath[k - 1];
        if (c == '/') {
            break;
        }
        if (c == '.') {
            return std::string(mailPath.substr(0, k - 1)) + ".csv";
        }
    }
    return std::string(mailPath) + ".csv";
}

std::string EncodeCsv(std::span<const Receipt> receipts) {
    size_t expected = kHeader.size();
    for (const Receipt& r : receipts) {
        expected += kRowLayout + r.Item.size() + r.OrderType.size() + r.Buyer.size() +
                    r.Seller.size() + r.Location.size() + r.Date.size();
    }
    std::string out;
    out.reserve(expected);
    out += kHeader;
    for (const Receipt& r : receipts) {
        AppendRow(out, r);
    }
    return out;
}

void StreamCsv(std::span<const Receipt> receipts,
               const std::function<void(std::string_view)>& write) {
    std::string chunk(kHeader);
    for (const Receipt& r : receipts) {
        AppendRow(chunk, r);
        if (chunk.size() >= kStreamChunk) {
            write(chunk);
            chunk.clear();
        }
    }
    write(chunk);
}

}  // namespace vendlore
