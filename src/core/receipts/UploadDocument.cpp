#include "core/receipts/UploadDocument.h"

#include <charconv>

#include "core/json/JsonString.h"

namespace vendlore {
namespace {

constexpr size_t kStreamChunk = 1 << 16;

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
