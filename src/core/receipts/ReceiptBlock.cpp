// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/receipts/ReceiptBlock.h"

#include <algorithm>
#include <cstring>

namespace vendlore {
namespace {

bool IsPatternSpace(char c) {  // the pattern's \s, less the line feed that cannot occur in a line
    return c == ' ' || c == '\t' || c == '\f' || c == '\r';
}

bool IsQuantityChar(char c) {
    return (c >= '0' && c <= '9') || c == ',';
}

bool AllQuantityChars(std::string_view text) {
    for (const char c : text) {
        if (!IsQuantityChar(c)) {
            return false;
        }
    }
    return !text.empty();
}

// Reads " <word> by: <name>"; the word runs to the last " by: ".
bool ReadByLine(std::string_view line, std::string_view& word, std::string_view& name) {
    const size_t separator = line.rfind(" by: ");
    if (line.empty() || line[0] != ' ' || separator == std::string_view::npos || separator < 1) {
        return false;
    }
    word = line.substr(1, separator - 1);
    name = line.substr(separator + 5);
    return true;
}

// " <name><white space>x<quantity>": the name ends at the last white space that is followed by
// x and nothing but digits and commas.
bool ReadQuantityAtEnd(std::string_view item, std::string_view& name, std::string_view& quantity) {
    size_t digits = item.size();
    while (digits > 0 && IsQuantityChar(item[digits - 1])) {
        --digits;
    }
    if (digits == item.size() || digits < 2 || item[digits - 1] != 'x' ||
        !IsPatternSpace(item[digits - 2])) {
        return false;
    }
    name = item.substr(0, digits - 2);
    quantity = item.substr(digits);
    return true;
}

// " Price: <price> gold"; the price runs to the last " gold", which ends the line.
bool ReadPrice(std::string_view line, std::string_view& price) {
    constexpr std::string_view kStart = " Price: ";
    constexpr std::string_view kEnd = " gold";
    if (line.size() < kStart.size() + kEnd.size() || !line.starts_with(kStart) ||
        !line.ends_with(kEnd)) {
        return false;
    }
    price = line.substr(kStart.size(), line.size() - kStart.size() - kEnd.size());
    return true;
}

bool ReadLocation(std::string_view line, std::string_view& location) {
    constexpr std::string_view kStart = " Vendor Location: ";
    if (!line.starts_with(kStart)) {
        return false;
    }
    location = line.substr(kStart.size());
    return true;
}

// " Date<anything>: <date>"; the date follows the last ": ".
bool ReadDate(std::string_view line, std::string_view& date) {
    const size_t separator = line.rfind(": ");
    if (!line.starts_with(" Date") || separator == std::string_view::npos || separator < 5) {
        return false;
    }
    date = line.substr(separator + 2);
    return true;
}

// The lines of a text that end in a line feed, one at a time.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    // The next line; false when no line feed ends it.
    bool Next(std::string_view& line) {
        const void* newline = std::memchr(text_.data() + at_, '\n', text_.size() - at_);
        if (newline == nullptr) {
            return false;
        }
        const size_t end = static_cast<size_t>(static_cast<const char*>(newline) - text_.data());
        line = text_.substr(at_, end - at_);
        at_ = end + 1;
        return true;
    }

    std::string_view Rest() const { return text_.substr(at_); }

private:
    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

std::optional<ReceiptGroups> MatchReceiptBlock(std::string_view text) {
    // One pass, line by line: at each line only one reading of the pattern can still succeed.
    // A quantity line after the item line rules out reading that line as the price line;
    // a commission line rules out reading it as the location line.
    LineReader lines(text);
    std::string_view line;
    if (!lines.Next(line) || !line.ends_with(" Details:")) {
        return std::nullopt;
    }
    ReceiptGroups g{};
    std::string_view itemLine;
    if (!lines.Next(itemLine) || itemLine.empty() || itemLine[0] != ' ' || !lines.Next(line)) {
        return std::nullopt;
    }
    const std::string_view item = itemLine.substr(1);
    if (!line.empty() && line[0] == 'x' && AllQuantityChars(line.substr(1))) {
        g[1] = item;  // the white space before the x is the item line's line feed
        g[2] = line.substr(1);
        if (!lines.Next(line)) {
            return std::nullopt;
        }
    } else if (!ReadQuantityAtEnd(item, g[1], g[2])) {
        g[3] = item;
    }
    if (!ReadPrice(line, g[4]) || !lines.Next(line)) {
        return std::nullopt;
    }
    if (line.starts_with(" Commission:") && !lines.Next(line)) {
        return std::nullopt;
    }
    std::string_view firstBy;
    std::string_view secondBy;
    if (!ReadLocation(line, g[5]) || !lines.Next(firstBy) || !ReadByLine(firstBy, g[6], g[7]) ||
        !lines.Next(secondBy) || !ReadByLine(secondBy, g[8], g[9])) {
        return std::nullopt;
    }
    const std::string_view date = lines.Rest();  // up to the next line feed, or to the end
    if (!ReadDate(date.substr(0, std::min(date.find('\n'), date.size())), g[10])) {
        return std::nullopt;
    }
    g[0] = text.substr(0, static_cast<size_t>(g[10].data() + g[10].size() - text.data()));
    return g;
}

std::optional<ReceiptGroups> SplitReceiptBlock(std::string_view block) {
    std::optional<ReceiptGroups> groups = MatchReceiptBlock(block);
    if (!groups || (*groups)[0].size() != block.size()) {
        return std::nullopt;
    }
    return groups;
}

}  // namespace vendlore
