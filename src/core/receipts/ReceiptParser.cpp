// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/receipts/ReceiptParser.h"

#include <re2/re2.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <string>

#include "core/receipts/ReceiptBlock.h"
#include "core/text/FindBytes.h"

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

std::string_view View(const re2::StringPiece& piece) {
    return {piece.data(), piece.size()};
}

// Fills any record with Receipt's fields from the pattern's groups; `Text` makes a field's text.
template <typename Record, typename Text>
void FillFromGroups(Record& r, const ReceiptGroups& g, Text text) {
    r.Item = text(!g[1].empty() ? g[1] : g[3]);
    r.Quantity = g[2].empty() ? 1 : StrToInt64(g[2]);
    r.Price = StrToInt64(g[4]);
    r.Location = text(g[5]);
    if (g[6] == "Sold" || g[6] == "Placed") {
        r.OrderType = text(g[6] == "Sold" ? "Sell" : "Buy");
        r.Seller = text(g[7]);
        r.Buyer = text(g[9]);
    }
    r.Date = text(g[10]);
    r.Raw = text(g[0]);
}

Receipt ReceiptFromGroups(const ReceiptGroups& g, size_t number) {
    Receipt r;
    FillFromGroups(r, g, [](std::string_view text) { return std::string(text); });
    r.Index = std::to_string(number);
    return r;
}

ReceiptView ViewFromGroups(const ReceiptGroups& g, size_t number) {
    ReceiptView r;
    FillFromGroups(r, g, [](std::string_view text) { return text; });
    r.Number = number;
    return r;
}

// The groups of a block the pattern matched exactly; read by hand in the pattern's priority
// order, which is far cheaper than asking the engine, with the engine as the fallback.
ReceiptGroups GroupsOfMatch(const RE2& pattern, std::string_view block) {
    if (std::optional<ReceiptGroups> groups = SplitReceiptBlock(block)) {
        return *groups;
    }
    std::array<re2::StringPiece, kGroupCount> pieces;
    ReceiptGroups groups{};
    if (pattern.Match(re2::StringPiece(block.data(), block.size()), 0, block.size(),
                      RE2::ANCHOR_BOTH, pieces.data(), kGroupCount)) {
        for (int k = 0; k < kGroupCount; ++k) {
            groups[k] = View(pieces[k]);
        }
    }
    return groups;
}

// The first " Details:\n" at or after `from`, or npos. With SSE2, sixteen places at a time
// are tested for the space, the colon and the line feed at their distances before the whole
// text is compared; that is several times cheaper than memmem here, where spaces and line
// feeds abound but rarely stand nine bytes apart behind a colon.
size_t FindDetailsLineEnd(std::string_view text, size_t from) {
    constexpr size_t kLength = kDetailsLineEnd.size();
    size_t at = from;
#if defined(__SSE2__)
    const auto load = [&](size_t offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + offset));
    };
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i newline = _mm_set1_epi8('\n');
    for (; at + kLength - 1 + 16 <= text.size(); at += 16) {
        const __m128i found =
            _mm_and_si128(_mm_cmpeq_epi8(load(at), space),
                          _mm_and_si128(_mm_cmpeq_epi8(load(at + kLength - 2), colon),
                                        _mm_cmpeq_epi8(load(at + kLength - 1), newline)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0;
             mask &= mask - 1) {
            const size_t hit = at + static_cast<size_t>(std::countr_zero(mask));
            if (text.substr(hit, kLength) == kDetailsLineEnd) {
                return hit;
            }
        }
    }
#endif
    if (at >= text.size()) {
        return std::string_view::npos;
    }
    const size_t hit = FindBytes(text.substr(at), kDetailsLineEnd);
    return hit == std::string_view::npos ? hit : at + hit;
}

// Every match ends its first line with " Details:\n", so only the starts of such lines can
// begin one. Anchoring the pattern there finds exactly the matches an unanchored search
// finds, without running the engine over the text between receipts.
class CandidateLines {
public:
    explicit CandidateLines(std::string_view text) : text_(text) {}

    // The start of the next line ending in " Details:" that begins at or after `from`.
    size_t Next(size_t from) {
        searchFrom_ = std::max(searchFrom_, from);
        if (searchFrom_ >= text_.size()) {
            return std::string_view::npos;
        }
        const size_t at = FindDetailsLineEnd(text_, searchFrom_);
        if (at == std::string_view::npos) {
            return std::string_view::npos;
        }
        searchFrom_ = at + 1;
        const size_t newline = at == 0 ? std::string_view::npos : text_.rfind('\n', at - 1);
        const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
        return std::max(lineStart, from);
    }

    // How many lines end in " Details:": no mail holds more receipts than that.
    size_t Count() const {
        size_t count = 0;
        for (size_t at = FindDetailsLineEnd(text_, 0); at != std::string_view::npos;
             at = FindDetailsLineEnd(text_, at + 1)) {
            ++count;
        }
        return count;
    }

private:
    std::string_view text_;
    size_t searchFrom_ = 0;
};

// The match anchored at `start`, a candidate line's start. Read by hand where the start is a
// line's start, as every candidate is in practice; otherwise the engine decides.
std::optional<ReceiptGroups> MatchAt(std::string_view mail, size_t start) {
    if (start == 0 || mail[start - 1] == '\n') {
        return MatchReceiptBlock(mail.substr(start));
    }
    const RE2& pattern = ReceiptPattern();
    re2::StringPiece match;
    if (!pattern.Match(re2::StringPiece(mail.data(), mail.size()), start, mail.size(),
                       RE2::ANCHOR_START, &match, 1)) {
        return std::nullopt;
    }
    return GroupsOfMatch(pattern, View(match));
}

// Calls found(groups, candidates) for every match of the receipt pattern, in text order.
template <typename Found>
void ScanReceipts(std::string_view mail, Found found) {
    CandidateLines candidates(mail);
    size_t resumeAt = 0;
    for (size_t start = candidates.Next(0); start != std::string_view::npos;
         start = candidates.Next(resumeAt)) {
        const std::optional<ReceiptGroups> groups = MatchAt(mail, start);
        if (!groups) {
            continue;
        }
        found(*groups, candidates);
        resumeAt = start + (*groups)[0].size();
    }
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
    size_t number = 0;
    ScanReceipts(mail, [&](const ReceiptGroups& groups, CandidateLines& candidates) {
        if (number == 0) {
            parsed.rs.Receipts.emplace().reserve(candidates.Count());
        }
        parsed.rs.AddItem(ReceiptFromGroups(groups, ++number));
    });
    return parsed;
}

MailReceipts FindReceipts(std::string_view mail) {
    MailReceipts found;
    // Growing costs less than a second scan to count the candidates first.
    ScanReceipts(mail, [&](const ReceiptGroups& groups, CandidateLines&) {
        found.blocks_.push_back(groups[0]);
    });
    return found;
}

ReceiptView MailReceipts::operator[](size_t k) const {
    return ViewFromGroups(GroupsOfMatch(ReceiptPattern(), blocks_[k]), k + 1);
}

void ForEachReceipt(std::string_view mail, const std::function<void(const ReceiptView&)>& visit) {
    size_t number = 0;
    ScanReceipts(mail, [&](const ReceiptGroups& groups, CandidateLines&) {
        visit(ViewFromGroups(groups, ++number));
    });
}

std::string_view ReceiptPatternText() {
    return kReceiptPattern;
}

}  // namespace vendlore
