#include "core/receipts/ReceiptBlock.h"

namespace vendlore {
namespace {

constexpr size_t kMaxBlockLines = 9;  // details, item (two lines at most), price, commission,
                                      // location, two by-lines, date

struct Lines {
    std::array<std::string_view, kMaxBlockLines> at;
    size_t count = 0;
};

std::optional<Lines> SplitLines(std::string_view block) {
    Lines lines;
    while (true) {
        if (lines.count == kMaxBlockLines) {
            return std::nullopt;
        }
        const size_t end = block.find('\n');
        lines.at[lines.count++] = block.substr(0, end);
        if (end == std::string_view::npos) {
            return lines;
        }
        block.remove_prefix(end + 1);
    }
}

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

// How the item part was read. In priority order: the name fills its line and the quantity
// stands alone on the next one (the white space before the x is the line feed); the name ends
// in white space, x and the quantity; the whole line is the name.
enum class ItemReading { QuantityOnNextLine, QuantityAtEnd, WholeLine };

struct Reading {
    ItemReading item;
    bool commission;
};

constexpr Reading kReadingsInPriorityOrder[] = {
    {ItemReading::QuantityOnNextLine, true}, {ItemReading::QuantityOnNextLine, false},
    {ItemReading::QuantityAtEnd, true},      {ItemReading::QuantityAtEnd, false},
    {ItemReading::WholeLine, true},          {ItemReading::WholeLine, false},
};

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

std::optional<ReceiptGroups> TryReading(const Lines& lines, std::string_view block,
                                        Reading reading) {
    const size_t itemLines = reading.item == ItemReading::QuantityOnNextLine ? 2 : 1;
    if (lines.count != 1 + itemLines + 1 + (reading.commission ? 1 : 0) + 4) {
        return std::nullopt;
    }
    ReceiptGroups g{};
    g[0] = block;
    const std::string_view itemLine = lines.at[1];
    if (itemLine.empty() || itemLine[0] != ' ') {
        return std::nullopt;
    }
    const std::string_view item = itemLine.substr(1);
    switch (reading.item) {
        case ItemReading::QuantityOnNextLine: {
            const std::string_view next = lines.at[2];
            if (next.empty() || next[0] != 'x' || !AllQuantityChars(next.substr(1))) {
                return std::nullopt;
            }
            g[1] = item;
            g[2] = next.substr(1);
            break;
        }
        case ItemReading::QuantityAtEnd: {
            size_t digits = item.size();
            while (digits > 0 && IsQuantityChar(item[digits - 1])) {
                --digits;
            }
            if (digits == item.size() || digits < 2 || item[digits - 1] != 'x' ||
                !IsPatternSpace(item[digits - 2])) {
                return std::nullopt;
            }
            g[1] = item.substr(0, digits - 2);
            g[2] = item.substr(digits);
            break;
        }
        case ItemReading::WholeLine: g[3] = item; break;
    }
    size_t next = 1 + itemLines;

    constexpr std::string_view kPriceStart = " Price: ";
    constexpr std::string_view kPriceEnd = " gold";
    const std::string_view price = lines.at[next++];
    if (price.size() < kPriceStart.size() + kPriceEnd.size() || !price.starts_with(kPriceStart) ||
        !price.ends_with(kPriceEnd)) {
        return std::nullopt;
    }
    g[4] = price.substr(kPriceStart.size(), price.size() - kPriceStart.size() - kPriceEnd.size());

    if (reading.commission && !lines.at[next++].starts_with(" Commission:")) {
        return std::nullopt;
    }

    constexpr std::string_view kLocationStart = " Vendor Location: ";
    const std::string_view location = lines.at[next++];
    if (!location.starts_with(kLocationStart)) {
        return std::nullopt;
    }
    g[5] = location.substr(kLocationStart.size());

    if (!ReadByLine(lines.at[next++], g[6], g[7]) || !ReadByLine(lines.at[next++], g[8], g[9])) {
        return std::nullopt;
    }

    const std::string_view date = lines.at[next];
    const size_t separator = date.rfind(": ");
    if (!date.starts_with(" Date") || separator == std::string_view::npos || separator < 5) {
        return std::nullopt;
    }
    g[10] = date.substr(separator + 2);
    return g;
}

}  // namespace

std::optional<ReceiptGroups> SplitReceiptBlock(std::string_view block) {
    const std::optional<Lines> lines = SplitLines(block);
    if (!lines || lines->count < 2 || !lines->at[0].ends_with(" Details:")) {
        return std::nullopt;
    }
    for (const Reading reading : kReadingsInPriorityOrder) {
        if (std::optional<ReceiptGroups> groups = TryReading(*lines, block, reading)) {
            return groups;
        }
    }
    return std::nullopt;
}

}  // namespace vendlore
