// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/receipts/CsvSideFile.h"

#include <charconv>

#include "core/receipts/Utf8.h"

namespace vendlore {
namespace {

// Turns receipts into CSV text, either as one string or in pieces passed to a callback. The
// ForEach overloads give a span, a MailReceipts and a raw mail the same visiting shape, so Encode
// and Stream share AppendRow and produce the same bytes. Encode walks its list twice, first to
// size the string and then to fill it; Stream walks its source once.
constexpr std::string_view kHeader = "item,quantity,price,order_type,buyer,seller,location,date\n";
// Two numbers of up to 20 characters, seven commas and the line feed make 48. This only sizes the
// reservation; a row with more quotes just makes the string grow.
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
    // A length of 0 means there is nothing to decode, and the field counts as not starting with
    // white space.
    return length != 0 && IsUnicodeWhiteSpace(utf8::Decode(field, length));
}

bool NeedsQuotes(std::string_view field) {
    if (field.empty()) {
        return false;
    }
    // A line holding just these two characters marks the end of data for PostgreSQL's COPY.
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
    // Each pass copies up to and including a quote, then adds a second one: a"b goes out as a"
    // then " then b, giving "a""b" with the outer quotes.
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
    // The longest int64_t takes 20 characters, so to_chars cannot run out of room. It writes no
    // terminating null, hence the append by range.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

template <typename Record>
void AppendRow(std::string& out, const Record& r) {
    AppendField(out, r.Item);
    out += ',';
    AppendNumber(out, r.Quantity);
    out += ',';
    AppendNumber(out, r.Price);
    // The order here must match kHeader's columns.
    for (const std::string_view text :
         {std::string_view(r.OrderType), std::string_view(r.Buyer), std::string_view(r.Seller),
          std::string_view(r.Location), std::string_view(r.Date)}) {
        out += ',';
        AppendField(out, text);
    }
    out += '\n';
}

// Both kinds of receipt list, read one receipt at a time.
template <typename Visit>
void ForEach(std::span<const Receipt> receipts, Visit visit) {
    for (const Receipt& r : receipts) {
        visit(r);
    }
}

template <typename Visit>
void ForEach(const MailReceipts& receipts, Visit visit) {
    for (size_t k = 0; k < receipts.size(); ++k) {
        // Indexing splits the stored block into its fields anew each time, so Encode's two walks
        // do that work twice.
        visit(receipts[k]);
    }
}

// A mail's receipts as they are found, none of them kept.
struct MailScan {
    std::string_view mail;
};

template <typename Visit>
void ForEach(MailScan scan, Visit visit) {
    ForEachReceipt(scan.mail, [&](const ReceiptView& r) { visit(r); });
}

template <typename List>
std::string Encode(const List& receipts) {
    size_t expected = kHeader.size();
    ForEach(receipts, [&](const auto& r) {
        expected += kRowLayout + r.Item.size() + r.OrderType.size() + r.Buyer.size() +
                    r.Seller.size() + r.Location.size() + r.Date.size();
    });
    std::string out;
    out.reserve(expected);
    out += kHeader;
    ForEach(receipts, [&](const auto& r) { AppendRow(out, r); });
    return out;
}

template <typename List>
void Stream(const List& receipts, const std::function<void(std::string_view)>& write) {
    std::string chunk(kHeader);
    ForEach(receipts, [&](const auto& r) {
        AppendRow(chunk, r);
        // Checked only after a whole row, so pieces end at row ends and may exceed kStreamChunk by
        // part of a row.
        if (chunk.size() >= kStreamChunk) {
            write(chunk);
            chunk.clear();
        }
    });
    // Runs even without receipts, which leaves the header alone; the piece is empty when the last
    // row has just triggered a write.
    write(chunk);
}

}  // namespace

std::string CsvSideFilePath(std::string_view mailPath) {
    for (size_t k = mailPath.size(); k > 0; --k) {
        const char c = mailPath[k - 1];
        // A dot in a directory name does not count: "a.b/mail" becomes "a.b/mail.csv", while
        // "a.b/mail.txt" becomes "a.b/mail.csv" too.
        if (c == '/') {
            break;
        }
        if (c == '.') {
            return std::string(mailPath.substr(0, k - 1)) + ".csv";
        }
    }
    return std::string(mailPath) + ".csv";
}

std::string_view CsvHeaderRow() {
    return kHeader;
}

void AppendCsvField(std::string& out, std::string_view field) {
    AppendField(out, field);
}

std::string EncodeCsv(std::span<const Receipt> receipts) {
    return Encode(receipts);
}

std::string EncodeCsv(const MailReceipts& receipts) {
    return Encode(receipts);
}

void StreamCsv(std::span<const Receipt> receipts,
               const std::function<void(std::string_view)>& write) {
    Stream(receipts, write);
}

void StreamCsvOfMail(std::string_view mail, const std::function<void(std::string_view)>& write) {
    Stream(MailScan{mail}, write);
}

}  // namespace vendlore
