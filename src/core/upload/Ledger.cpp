// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/upload/Ledger.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/json/JsonDepth.h"
#include "core/json/JsonString.h"

namespace vendlore {

// Converts the ledger from and to a JSON object of path and size. Reading is lenient: a bad member
// is dropped alone, and a file whose entry is lost just no longer counts as uploaded.
Ledger ReadLedger(std::string_view text) {
    Ledger ledger;
    const Result<nlohmann::json> document = ParseJson(text);
    if (!document || !document->is_object()) {
        return ledger;  // also what a parse error or too deep a nesting gives
    }
    for (const auto& [path, size] : document->items()) {
        // is_number_integer() is also true for unsigned values, so those are sent to the range
        // check below. There 9223372036854775808, one above the int64_t maximum, is skipped
        // instead of turning negative.
        if (size.is_number_integer() && !size.is_number_unsigned()) {
            ledger[path] = size.get<int64_t>();
        } else if (size.is_number_unsigned() &&
                   size.get<uint64_t>() <=
                       static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            ledger[path] = static_cast<int64_t>(size.get<uint64_t>());
        }
    }
    return ledger;
}

std::string EncodeLedger(const Ledger& ledger) {
    std::string out = "{";
    for (const auto& [path, size] : ledger) {
        // Only the opening brace is there before the first member, so no comma precedes it.
        if (out.size() > 1) {
            out += ',';
        }
        AppendJsonString(out, path);
        out += ':';
        // The longest int64_t takes 20 characters, so to_chars cannot run out of room.
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, size).ptr);
    }
    out += '}';
    return out;
}

}  // namespace vendlore
