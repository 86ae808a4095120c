#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/receipts/Receipts.h"

namespace vendlore {

// Reads every ASCII digit of str as one decimal number, saturating at INT64_MAX; negated
// when str starts with "-". Never fails: no digit gives 0.
int64_t StrToInt64(std::string_view str);

struct ParsedMail {
    Receipts rs;                  // the upload document
    std::vector<Receipt> csvSlice;  // the same receipts, in the same order, for the CSV file
};

// Finds every receipt block of one mail, in text order, numbering them from "1".
ParsedMail ParseReceipts(std::string_view mail);

}  // namespace vendlore
