// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/StoredKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace vendlore {
namespace {

std::vector<int64_t> AllUnder(const StoredKeys& keys, uint64_t digest) {
    std::vector<int64_t> ids;
    keys.Find(digest, [&](int64_t id) {
        ids.push_back(id);
        return false;
    });
    return ids;
}

// Every receipt under a digest is offered, those of other digests never, also once the table
// has grown many times over.
TEST(StoredKeys, OffersEveryReceiptOfTheDigestAndNoOther) {
    StoredKeys keys;
    constexpr int64_t kReceipts = 100000;
    for (int64_t id = 1; id <= kReceipts; ++id) {
        keys.Add(static_cast<uint64_t>(id) * 4096, id);  // the low bits all alike
    }
    keys.Add(4096, kReceipts + 1);  // a second receipt under the first one's digest
    EXPECT_EQ(AllUnder(keys, 4096), (std::vector<int64_t>{1, kReceipts + 1}));
    EXPECT_EQ(AllUnder(keys, 4096 * 77777), std::vector<int64_t>{77777});
    EXPECT_EQ(AllUnder(keys, 4096 * (kReceipts + 1)), std::vector<int64_t>{});

    int64_t offered = 0;
    EXPECT_TRUE(keys.Find(4096, [&](int64_t id) {
        ++offered;
        return id == 1;
    }));
    EXPECT_EQ(offered, 1);  // no further once one is taken
    keys.Clear();
    EXPECT_FALSE(keys.Find(4096, [](int64_t) { return true; }));
}

// The digest tells apart the occurrences of one key, and keys that differ anywhere in it.
TEST(StoredKeys, DigestTellsApartKeysAndOccurrences) {
    const BlockKey a = BlockHash("Item: Iron Sword");
    const BlockKey b = BlockHash("Item: Iron Shield");
    EXPECT_EQ(StoredKeys::Digest(a, 0), StoredKeys::Digest(a, 0));
    EXPECT_NE(StoredKeys::Digest(a, 0), StoredKeys::Digest(a, 1));
    EXPECT_NE(StoredKeys::Digest(a, 0), StoredKeys::Digest(b, 0));
}

}  // namespace
}  // namespace vendlore
