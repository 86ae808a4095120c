// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "core/upload/Ledger.h"

namespace vendlore {
namespace {

// Checks reading and writing the ledger's JSON. Text that is not one whole JSON object gives an
// empty ledger, while a value that is not a 64-bit whole number costs only its own entry:
// 9223372036854775808 is dropped and "/b" beside it stays. Of two equal keys the later wins.
TEST(Ledger, ReadsOnlyWholeNumbersThatFit64Bits) {
    const struct {
        std::string_view text;
        Ledger expected;
    } cases[] = {
        {"", {}},
        {"not json", {}},
        {"[1,2]", {}},
        {"\"text\"", {}},
        {"{\"/d/a.txt\":12,\"/d/b.txt\":0}", {{"/d/a.txt", 12}, {"/d/b.txt", 0}}},
        {"{\"/a\":-3}", {{"/a", -3}}},
        {"{\"/a\":9223372036854775807}", {{"/a", 9223372036854775807}}},
        {"{\"/a\":9223372036854775808,\"/b\":1}", {{"/b", 1}}},
        {"{\"/a\":1.5,\"/b\":1e3,\"/c\":\"12\",\"/d\":null,\"/e\":true,\"/f\":[1],\"/g\":7}",
         {{"/g", 7}}},
        {"{\"/a\":1} trailing", {}},
        {"{\"/a\":1,\"/a\":2}", {{"/a", 2}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadLedger(c.text), c.expected) << c.text;
    }
}

// Order goes by the raw bytes, before escaping: '<' (0x3C) comes ahead of 'B' (0x42), though its
// escaped form starts with a backslash (0x5C). Bytes above ASCII are written as they are and sort
// last.
TEST(Ledger, WritesCompactSortedByBytes) {
    const Ledger ledger = {{"/d/b.txt", 20},
                           {"/d/a.txt", 10},
                           {"/d/\xc3\xa9.txt", 5},
                           {"/d/B.txt", -1},
                           {"/d/<&>.txt", 1}};
    EXPECT_EQ(EncodeLedger(ledger),
              "{\"/d/\\u003c\\u0026\\u003e.txt\":1,\"/d/B.txt\":-1,\"/d/a.txt\":10,\"/d/b.txt\":20,"
              "\"/d/\xc3\xa9.txt\":5}");
    EXPECT_EQ(ReadLedger(EncodeLedger(ledger)), ledger);
    EXPECT_EQ(EncodeLedger({}), "{}");
}

}  // namespace
}  // namespace vendlore
