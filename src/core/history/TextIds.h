// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendlore {

// The ids of the history's texts, for the scan's four lookups a receipt: one flat table
// probed in place, where a node per text would cost a cache miss or two each time.
class TextIds {
public:
    // The hash the table uses; a caller may work it out ahead, on another thread.
    static uint64_t Hash(std::string_view text);

    std::optional<int64_t> Find(std::string_view text, uint64_t hash) const;
    // Asks the processor for the slot of `hash` ahead of a Find: the slots of a few thousand
    // texts fill more than its nearest caches.
    void Prefetch(uint64_t hash) const {
        if (!slots_.empty()) {
            __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
        }
    }
    // `text` must not be in the table yet.
    void Add(std::string_view text, uint64_t hash, int64_t id);
    void Clear();

private:
    struct Slot {
        uint64_t hash = 0;
        const char* data = nullptr;  // null: an empty slot
        size_t size = 0;
        int64_t id = 0;
    };

    void Grow();

    std::vector<Slot> slots_;  // a power of two of them, at most half in use
    size_t used_ = 0;
    std::deque<std::string> texts_;  // what the slots point into: never moved
};

// Numbers for the texts met in a scan, `first`, `first + step`, ... in the order met: the
// threads that read the mails number their texts, so that the writing one finds a receipt's
// texts by number rather than by comparing them, whose bytes the reading thread has in its
// cache, not the writer. Each reading thread counts in a lane of its own (its `first`, all
// with the same `step`): a text met by two of them has two numbers, never one number two texts.
class TextNumbers {
public:
    explicit TextNumbers(uint32_t first = 1, uint32_t step = 1) : next_(first), step_(step) {}

    uint32_t Of(std::string_view text) { return Of(text, TextIds::Hash(text)); }
    // The same with the text's TextIds::Hash, which may be worked out ahead to Prefetch() it.
    uint32_t Of(std::string_view text, uint64_t hash);
    void Prefetch(uint64_t hash) const { seen_.Prefetch(hash); }

private:
    TextIds seen_;
    uint32_t next_;
    uint32_t step_;
};

}  // namespace vendlore
