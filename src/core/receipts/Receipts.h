// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendlore {

// One vendor transaction taken from a mail. Texts are the mail's bytes, unchanged.
struct Receipt {
    std::string Item{};
    int64_t Quantity = 0;
    int64_t Price = 0;
    std::string OrderType{};
    std::string Buyer{};
    std::string Seller{};
    std::string Location{};
    std::string Date{};
    std::string Index{};
    std::string Raw{};

    bool operator==(const Receipt&) const = default;
};

// The upload document of one mail file. The list stays absent until the first receipt is
// added, and an absent list is uploaded as null rather than as an empty array.
struct Receipts {
    std::optional<std::vector<Receipt>> Receipts;

    const std::vector<Receipt>& AddItem(const Receipt& i);
    const std::vector<Receipt>& AddItem(Receipt&& i);
};

}  // namespace vendlore
