// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/receipts/Receipts.h"

namespace vendlore {

// Both overloads append to the list, creating it first when absent, and return the whole list; a
// later append may move its elements.
const std::vector<Receipt>& Receipts::AddItem(const Receipt& i) {
    if (!Receipts) {
        Receipts.emplace();
    }
    Receipts->push_back(i);
    return *Receipts;
}

const std::vector<Receipt>& Receipts::AddItem(Receipt&& i) {
    if (!Receipts) {
        Receipts.emplace();
    }
    Receipts->push_back(std::move(i));
    return *Receipts;
}

}  // namespace vendlore
