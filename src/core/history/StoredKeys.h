// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <vector>

#include "core/history/BlockHash.h"

namespace vendlore {

// The receipts a scan stored while the key index is not kept up, by a 64-bit digest of their
// key and occurrence: what they may be, for the caller to check against the stored rows (two
// keys may share a digest). 16 bytes a slot, at most half of them in use.
class StoredKeys {
public:
    static uint64_t Digest(const BlockKey& key, int64_t occurrence);

    // Hands `visit(id)` each receipt stored under `digest` until it returns true; whether one did.
    template <typename Visit>
    bool Find(uint64_t digest, Visit visit) const {
        if (slots_.empty()) {
            return false;
        }
        const size_t mask = slots_.size() - 1;
        for (size_t k = digest & mask; slots_[k].id != 0; k = (k + 1) & mask) {
            if (slots_[k].digest == digest && visit(slots_[k].id)) {
                return true;
            }
        }
        return false;
    }

    // Asks the processor for the slot of `digest` ahead of a Find or Add: the slots are spread
    // over far more memory than its caches hold.
    void Prefetch(uint64_t digest) const {
        if (!slots_.empty()) {
            __builtin_prefetch(&slots_[digest & (slots_.size() - 1)]);
        }
    }

    // `id` is a receipt's row id, never 0.
    void Add(uint64_t digest, int64_t id);
    void Clear();

private:
    struct Slot {
        uint64_t digest = 0;
        int64_t id = 0;  // 0: an empty slot
    };

    void Grow();

    std::vector<Slot> slots_;  // a power of two of them
    size_t used_ = 0;
};

}  // namespace vendlore
