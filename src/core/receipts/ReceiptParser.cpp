#include "core/receipts/ReceiptParser.h"

#include <re2/re2.h>

#include <array>
#include <limits>
#include <string>

namespace vendlore {
namespace {

// The receipt pattern, byte for byte as the service defines it.
constexpr std::string_view kReceiptPattern =
    R"re((?m)(?:^.*) Details:\n (?:(.*)\sx([0-9,]+)|(.*))\n Price: (.*) gold\n(?: Commission:.*\n)? Vendor Location: (.*)\n (.*) by: (.*)\n (.*) by: (.*)\n Date.*: (.*)$)re";

// Every match ends its first line with this, so it is where a match can begin.
constexpr std::string_view kDetailsLineEnd = " Details:\n";

constexpr int kGroupCount = 11;  // the whole match and ten capturing groups

const RE2& ReceiptPattern() {
    // Latin-1: every byte is one character, so an invalid UTF-8 byte neither hides a block
    // nor changes a group's bytes.
    static const RE2 pattern = [] {
        RE2::Options options;
        options.set_encoding(RE2::Options::EncodingLatin1);
        options.set_log_errors(false);
        return RE2(re2::StringPiece(kReceiptPattern.data(), kReceiptPattern.size()), options);
    }();
    return pattern;
}

std::string Text(const re2::StringPiece& group) { return std::string(group.data(), group.size()); }

Receipt ReceiptFromGroups(const std::array<re2::StringPiece, kGroupCount>& g, size_t number) {
    Receipt r;
    r.Raw = Text(g[0]);
    if (!g[1].empty()) {
        r.Item = Text(g[1]);
    } else {
        r.Item = Text(g[3]);
    }
    r.Quantity = g[2].empty() ? 1 : StrToInt64(std::string_view(g[2].data(), g[2].size()));
    r.Price = StrToInt64(std::string_view(g[4].data(), g[4].size()));
    r.Location = Text(g[5]);
    const std::string_view word(g[6].data(), g[6].size());
    if (word == "Sold" || word == "Placed") {
        r.OrderType = word == "Sold" ? "Sell" : "Buy";
        r.Seller = Text(g[7]);
        r.Buyer = Text(g[9]);
    }
    r.Date = Text(g[10]);
    r.Index = std::to_string(number);
    return r;
}

// Starts of the lines that end in " Details:", from `from` on: the only places where a match
// can begin. Anchoring the pattern there finds exactly the matches an unanchored search
// finds, without running the regular expression over the text between receipts.
size_t NextCandidateLineStart(std::string_view text, size_t from, size_t* searchFrom) {
    const size_t hit = text.find(kDetailsLineEnd, *searchFrom);
    if (hit == std::string_view::npos) {
        return std::string_view::npos;
    }
    *searchFrom = hit + 1;
    const size_t newline = hit == 0 ? std::string_view::npos : text.rfind('\n', hit - 1);
    const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
    return lineStart < from ? from : lineStart;
}

}  // namespace

int64_t StrToInt64(std::string_view str) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (const char c : str) {
        if (c < '0' || c > '9') {
            continue;
        }
        const int digit = c - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    if (!str.empty() && str.front() == '-' && value > 0) {
        return -value;
    }
    return value;
}

ParsedMail ParseReceipts(std::string_view mail) {
    ParsedMail parsed;
    const RE2& pattern = ReceiptPattern();
    const re2::StringPiece text(mail.data(), mail.size());
    std::array<re2::StringPiece, kGroupCount> groups;

    size_t resumeAt = 0;
    size_t searchFrom = 0;
    size_t number = 0;
    while (true) {
        const size_t start = NextCandidateLineStart(mail, resumeAt, &searchFrom);
        if (start == std::string_view::npos) {
            break;
        }
        if (!pattern.Match(text, start, text.size(), RE2::ANCHOR_START, groups.data(),
                           kGroupCount)) {
            continue;
        }
        const Receipt receipt = ReceiptFromGroups(groups, ++number);
        parsed.rs.AddItem(receipt);
        parsed.csvSlice.push_back(receipt);
        resumeAt = start + groups[0].size();
        if (searchFrom < resumeAt) {
            searchFrom = resumeAt;
        }
    }
    return parsed;
}

}  // namespace vendlore
