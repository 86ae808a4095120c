#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/receipts/Receipts.h"

namespace vendlore {

// Reads every ASCII digit of str as one decimal number, saturating at INT64_MAX; negated
// when str starts with "-". Never fails: no digit gives 0.
int64_t StrToInt64(std::string_view str);

struct ParsedMail {
    Receipts rs;  // the upload document

    // The same receipts, in the same order, as a plain list for the CSV side file.
    std::span<const Receipt> csvSlice() const {
        return rs.Receipts ? std::span<const Receipt>(*rs.Receipts) : std::span<const Receipt>();
    }
};

// Finds every receipt block of one mail, in text order, numbering them from "1".
ParsedMail ParseReceipts(std::string_view mail);

// The receipt pattern, exactly as the service defines it.
std::string_view ReceiptPatternText();

}  // namespace vendlore
