// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/TextIds.h"

#define XXH_INLINE_ALL  // header only: no library to link or ship
#include <xxhash.h>

namespace vendlore {

uint64_t TextIds::Hash(std::string_view text) {
    return XXH3_64bits(text.data(), text.size());
}

// The probe has no bound of its own: it ends because Add keeps at least half the slots empty.
// Texts are compared even when the hashes agree, since two texts may share one.
std::optional<int64_t> TextIds::Find(std::string_view text, uint64_t hash) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t k = hash & mask;; k = (k + 1) & mask) {
        const Slot& slot = slots_[k];
        if (slot.data == nullptr) {
            return std::nullopt;
        }
        if (slot.hash == hash && std::string_view(slot.data, slot.size) == text) {
            return slot.id;
        }
    }
}

void TextIds::Add(std::string_view text, uint64_t hash, int64_t id) {
    // Makes room before probing: 1024 slots take 512 texts, and the 513th doubles them. With no
    // slots yet, the first Add allocates them.
    if (2 * (used_ + 1) > slots_.size()) {
        Grow();
    }
    // The slot must point into this copy, not the caller's text, which may not last; a deque
    // leaves its elements in place when it grows at the end.
    const std::string& kept = texts_.emplace_back(text);
    const size_t mask = slots_.size() - 1;
    size_t k = hash & mask;
    while (slots_[k].data != nullptr) {
        k = (k + 1) & mask;
    }
    slots_[k] = {hash, kept.data(), kept.size(), id};
    ++used_;
}

uint32_t TextNumbers::Of(std::string_view text, uint64_t hash) {
    if (const std::optional<int64_t> known = seen_.Find(text, hash)) {
        return static_cast<uint32_t>(*known);
    }
    const uint32_t number = next_;
    // With first 2 and step 4, new texts get 2, 6, 10; a known text uses up no number.
    next_ += step_;
    seen_.Add(text, hash, number);
    return number;
}

void TextIds::Clear() {
    slots_.clear();
    used_ = 0;
    texts_.clear();
}

// Slots are placed anew by their stored hashes, without reading the texts; used_ stays as it was.
void TextIds::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.data != nullptr) {
            size_t k = slot.hash & mask;
            while (slots_[k].data != nullptr) {
                k = (k + 1) & mask;
            }
            slots_[k] = slot;
        }
    }
}

}  // namespace vendlore
