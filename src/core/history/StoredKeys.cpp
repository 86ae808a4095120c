// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/StoredKeys.h"

#include <cstring>

namespace vendlore {

// The key is a hash already: its first half, told apart by the occurrence, spreads well.
uint64_t StoredKeys::Digest(const BlockKey& key, int64_t occurrence) {
    uint64_t half = 0;
    std::memcpy(&half, key.data(), sizeof half);
    return half ^ (static_cast<uint64_t>(occurrence) * 0x9E3779B97F4A7C15u);
}

void StoredKeys::Add(uint64_t digest, int64_t id) {
    if (2 * (used_ + 1) > slots_.size()) {
        Grow();
    }
    const size_t mask = slots_.size() - 1;
    size_t k = digest & mask;
    while (slots_[k].id != 0) {
        k = (k + 1) & mask;
    }
    slots_[k] = {digest, id};
    ++used_;
}

void StoredKeys::Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    used_ = 0;
}

void StoredKeys::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 4096 : 2 * old.size(), Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.id != 0) {
            Add(slot.digest, slot.id);
        }
    }
}

}  // namespace vendlore
