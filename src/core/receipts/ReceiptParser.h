// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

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

// A receipt whose texts are views into the mail it was read from; the mail must outlive it.
// `Number` is the receipt's position in its mail, written as its index.
struct ReceiptView {
    std::string_view Item{};
    int64_t Quantity = 0;
    int64_t Price = 0;
    std::string_view OrderType{};
    std::string_view Buyer{};
    std::string_view Seller{};
    std::string_view Location{};
    std::string_view Date{};
    size_t Number = 0;
    std::string_view Raw{};
};

// The receipts of one mail, kept as the blocks they stand in (16 bytes a receipt, against
// more than the block itself for a copied record). A receipt is read from its block again
// when asked for. Views into the mail: the mail must outlive this and every receipt taken
// from it.
class MailReceipts {
public:
    size_t size() const { return blocks_.size(); }
    bool empty() const { return blocks_.empty(); }
    ReceiptView operator[](size_t k) const;

private:
    friend MailReceipts FindReceipts(std::string_view mail);
    std::vector<std::string_view> blocks_;
};

// The same receipts as ParseReceipts finds, without copying any text.
MailReceipts FindReceipts(std::string_view mail);

// Hands every receipt of the mail to `visit` as it is found, in text order; nothing is kept.
void ForEachReceipt(std::string_view mail, const std::function<void(const ReceiptView&)>& visit);

// The receipt pattern, exactly as the service defines it.
std::string_view ReceiptPatternText();

}  // namespace vendlore
