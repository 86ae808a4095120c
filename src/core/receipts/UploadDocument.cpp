// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/receipts/UploadDocument.h"

#include <charconv>

#include "core/json/JsonString.h"

namespace vendlore {
namespace {

constexpr size_t kStreamChunk = 1 << 16;

// Counts instead of writing: the document's size, so that it is allocated once.
struct SizeCounter {
    size_t size = 0;
    void append(std::string_view bytes) { size += bytes.size(); }
    void text(std::string_view bytes) { size += JsonStringSize(bytes); }
};

// Appends to a string reserved at its final size: its pages are touched only as the document
// reaches them, so the memory a caller lets go of meanwhile is not needed twice.
struct AppendWriter {
    std::string& out;
    void append(std::string_view bytes) { out.append(bytes); }
    void text(std::string_view bytes) { AppendJsonString(out, bytes); }
};

struct SinkWriter {
    StringSink& sink;
    void append(std::string_view bytes) { sink.append(bytes); }
    void text(std::string_view bytes) { AppendJsonString(sink, bytes); }
};

// The kinds of receipt list: copied records (absent, or a list), receipts kept as their
// blocks, and receipts read from a mail as they are found.
struct RecordList {
    const Receipts& rs;
    bool emptyList() const { return rs.Receipts && rs.Receipts->empty(); }
    template <typename Visit>
    void forEach(Visit visit) const {
        if (rs.Receipts) {
            for (const Receipt& r : *rs.Receipts) {
                visit(r);
            }
        }
    }
};

struct BlockList {
    const MailReceipts& receipts;
    bool emptyList() const { return false; }
    template <typename Visit>
    void forEach(Visit visit) const {
        for (size_t k = 0; k < receipts.size(); ++k) {
            visit(receipts[k]);
        }
    }
};

struct MailScan {
    std::string_view mail;
    bool emptyList() const { return false; }
    template <typename Visit>
    void forEach(Visit visit) const {
        ForEachReceipt(mail, [&](const ReceiptView& r) { visit(r); });
    }
};

struct Digits {
    char at[24];
};

template <typename Number>
std::string_view NumberText(Digits& digits, Number number) {
    const auto result = std::to_chars(digits.at, digits.at + sizeof digits.at, number);
    return std::string_view(digits.at, static_cast<size_t>(result.ptr - digits.at));
}

std::string_view IndexText(Digits&, const Receipt& r) {
    return r.Index;
}

std::string_view IndexText(Digits& digits, const ReceiptView& r) {
    return NumberText(digits, r.Number);
}

template <typename Out>
void TextMember(Out& out, std::string_view keyLine, std::string_view text) {
    out.append(keyLine);
    out.text(text);
    out.append(",\n");
}

template <typename Out>
void NumberMember(Out& out, std::string_view keyLine, int64_t number) {
    Digits digits;
    out.append(keyLine);
    out.append(NumberText(digits, number));
    out.append(",\n");
}

template <typename Out, typename Record>
void WriteReceipt(Out& out, const Record& r) {
    Digits digits;
    out.append("    {\n");
    TextMember(out, "      \"item\": ", r.Item);
    NumberMember(out, "      \"quantity\": ", r.Quantity);
    NumberMember(out, "      \"price\": ", r.Price);
    TextMember(out, "      \"order_type\": ", r.OrderType);
    TextMember(out, "      \"buyer\": ", r.Buyer);
    TextMember(out, "      \"seller\": ", r.Seller);
    TextMember(out, "      \"location\": ", r.Location);
    TextMember(out, "      \"date\": ", r.Date);
    TextMember(out, "      \"index\": ", IndexText(digits, r));
    out.append("      \"raw\": ");
    out.text(r.Raw);
    out.append("\n    }");
}

// Writes the whole document to `out`, calling `flush` with each receipt once it is written, so
// that a caller may hand the bytes on. Whether the list is absent shows only at its end: no
// receipt, null.
template <typename Out, typename List, typename Flush>
void WriteDocument(Out& out, const List& list, Flush flush) {
    out.append("{\n  \"Receipts\": ");
    if (list.emptyList()) {
        out.append("[]\n}");
        return;
    }
    bool any = false;
    list.forEach([&](const auto& r) {
        out.append(any ? ",\n" : "[\n");
        any = true;
        WriteReceipt(out, r);
        flush(r);
    });
    out.append(any ? "\n  ]\n}" : "null\n}");
}

template <typename List>
std::string Encode(const List& list) {
    SizeCounter counter;
    WriteDocument(counter, list, [](const auto&) {});
    std::string document(counter.size, '\0');
    StringSink sink(document);
    SinkWriter writer{sink};
    WriteDocument(writer, list, [](const auto&) {});
    sink.Finish();
    return document;
}

template <typename List>
void Stream(const List& list, const std::function<void(std::string_view)>& write) {
    std::string chunk(2 * kStreamChunk, '\0');
    StringSink sink(chunk);
    SinkWriter writer{sink};
    WriteDocument(writer, list, [&](const auto&) {
        if (sink.size() >= kStreamChunk) {
            write(sink.view());
            sink.clear();
        }
    });
    write(sink.view());
}

}  // namespace

std::string EncodeUploadDocument(const Receipts& rs) {
    return Encode(RecordList{rs});
}

std::string EncodeUploadDocument(const MailReceipts& receipts,
                                 const std::function<void(std::string_view block)>& written) {
    const BlockList list{receipts};
    SizeCounter counter;
    WriteDocument(counter, list, [](const auto&) {});
    std::string document;
    document.reserve(counter.size);
    AppendWriter writer{document};
    WriteDocument(writer, list, [&](const ReceiptView& r) {
        if (written) {
            written(r.Raw);
        }
    });
    return document;
}

void StreamUploadDocument(const Receipts& rs, const std::function<void(std::string_view)>& write) {
    Stream(RecordList{rs}, write);
}

void StreamUploadDocumentOfMail(std::string_view mail,
                                const std::function<void(std::string_view)>& write) {
    Stream(MailScan{mail}, write);
}

}  // namespace vendlore
