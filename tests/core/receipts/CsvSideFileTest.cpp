// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "core/receipts/CsvSideFile.h"

namespace vendlore {
namespace {

// Checks the CSV written next to a mail: its path, its rows, its quoting, and that each way of
// producing it gives the same bytes. Most expectations are literal text, so a change in the format
// shows up directly. The last test instead takes the encoding of fully parsed receipts as its
// reference and compares the other two routes with it.
constexpr std::string_view kHeader = "item,quantity,price,order_type,buyer,seller,location,date\n";

// The item column as the CSV writer writes it, without the rest of the row.
std::string EncodedItemField(const std::string& item) {
    // Quantity and price are fixed and the other fields left empty, so everything after the item
    // is known to be ",1,2,,,,," and a line feed.
    const std::vector<Receipt> receipts = {Receipt{.Item = item, .Quantity = 1, .Price = 2}};
    const std::string csv = EncodeCsv(receipts);
    const std::string row = csv.substr(kHeader.size());
    // Cuts by length from the end. Searching for the first comma or line feed would fail for items
    // that contain one.
    return row.substr(0, row.size() - std::string_view(",1,2,,,,,\n").size());
}

// Only a dot after the last slash starts an extension, so /d.x/mail gains .csv and keeps its
// folder. A name that is nothing but an extension, /d/.txt, becomes /d/.csv.
TEST(CsvSideFile, PathReplacesTheExtension) {
    const struct {
        std::string_view mail, csv;
    } cases[] = {
        {"/d/mail.txt", "/d/mail.csv"}, {"/d/a.b.txt", "/d/a.b.csv"}, {"/d/mail", "/d/mail.csv"},
        {"/d.x/mail", "/d.x/mail.csv"}, {"/d/.txt", "/d/.csv"},       {"/d/mail.", "/d/mail.csv"},
        {"/d/mail.TXT", "/d/mail.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvSideFilePath(c.mail), c.csv) << c.mail;
    }
}

TEST(CsvSideFile, WritesHeaderAndOneRowPerReceipt) {
    // No receipts still give the header line, so the file is never empty.
    EXPECT_EQ(EncodeCsv(std::span<const Receipt>()), kHeader);
    const std::vector<Receipt> receipts = {
        Receipt{.Item = "Iron Sword",
                .Quantity = 2,
                .Price = 12500,
                .OrderType = "Sell",
                .Buyer = "Bob",
                .Seller = "Alice",
                .Location = "Square",
                .Date = "2024-01-02",
                .Index = "1",
                .Raw = "not written"},
        Receipt{.Item = "Bread", .Quantity = 1, .Price = -40, .Index = "2"},
    };
    EXPECT_EQ(EncodeCsv(receipts), std::string(kHeader) +
                                       "Iron Sword,2,12500,Sell,Bob,Alice,Square,2024-01-02\n"
                                       "Bread,1,-40,,,,,\n");
}

// A field is quoted when it holds a comma, a quote, a line feed or a carriage return, when it
// starts with white space, Unicode kinds included, or when it is exactly a backslash and a full
// stop. Trailing space alone does not count, and bytes that are not valid UTF-8 pass through
// unchanged.
TEST(CsvSideFile, QuotesOnlyTheFieldsThatNeedIt) {
    const struct {
        std::string name, field, written;
    } cases[] = {
        {"plain", "Iron Sword", "Iron Sword"},
        {"empty is never quoted", "", ""},
        {"comma", "a,b", "\"a,b\""},
        {"quote doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line feed kept", "a\nb", "\"a\nb\""},
        {"carriage return kept", "a\rb", "\"a\rb\""},
        {"leading space", " a", "\" a\""},
        {"leading tab", "\ta", "\"\ta\""},
        {"leading vertical tab", "\va", "\"\va\""},
        {"leading U+0085",
         "\xc2\x85"
         "a",
         "\"\xc2\x85"
         "a\""},
        {"leading no-break space",
         "\xc2\xa0"
         "a",
         "\"\xc2\xa0"
         "a\""},
        {"leading U+1680",
         "\xe1\x9a\x80"
         "a",
         "\"\xe1\x9a\x80"
         "a\""},
        {"leading en quad",
         "\xe2\x80\x80"
         "a",
         "\"\xe2\x80\x80"
         "a\""},
        {"leading hair space",
         "\xe2\x80\x8a"
         "a",
         "\"\xe2\x80\x8a"
         "a\""},
        {"leading zero width space is no white space",
         "\xe2\x80\x8b"
         "a",
         "\xe2\x80\x8b"
         "a"},
        {"leading U+2028",
         "\xe2\x80\xa8"
         "a",
         "\"\xe2\x80\xa8"
         "a\""},
        {"leading U+202F",
         "\xe2\x80\xaf"
         "a",
         "\"\xe2\x80\xaf"
         "a\""},
        {"leading U+205F",
         "\xe2\x81\x9f"
         "a",
         "\"\xe2\x81\x9f"
         "a\""},
        {"leading ideographic space",
         "\xe3\x80\x80"
         "a",
         "\"\xe3\x80\x80"
         "a\""},
        {"trailing space", "a ", "a "},
        {"backslash full stop", "\\.", "\"\\.\""},
        {"backslash full stop inside", "a\\.", "a\\."},
        {"invalid byte first",
         "\xff"
         "a",
         "\xff"
         "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodedItemField(c.field), c.written) << c.name;
    }
}

TEST(CsvSideFile, ReceiptsKeptOrStreamedGiveTheSameBytes) {
    // The item needs quoting and doubled quotes, and the location is the special backslash text,
    // so the routes must agree on quoting too. The block has no final line feed, which also tests
    // a receipt that ends with the mail.
    const std::string block =
        "x Details:\n  Rope, \"long\" x2\n Price: 1 gold\n Vendor Location: \\.\n"
        " Placed by: Ann\n Bought by: Ben\n Date: 2024";
    std::string many;
    // About 218 kB of mail.
    for (int k = 0; k < 2000; ++k) {
        many += block + "\n";
    }
    for (const std::string& mail : {std::string(), std::string("prose\n"), block, many}) {
        const std::string expected = EncodeCsv(ParseReceipts(mail).csvSlice());
        EXPECT_EQ(EncodeCsv(FindReceipts(mail)), expected);
        std::string streamed;
        // The pieces are only joined; how the output is split between calls is left open.
        StreamCsvOfMail(mail, [&](std::string_view piece) { streamed += piece; });
        EXPECT_EQ(streamed, expected);
    }
}

}  // namespace
}  // namespace vendlore
