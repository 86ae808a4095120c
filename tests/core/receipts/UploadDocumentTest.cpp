// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "core/receipts/ReceiptParser.h"
#include "core/receipts/UploadDocument.h"

namespace vendlore {
namespace {

// Checks the upload document byte by byte, since its layout, member order and escapes are all
// compared as text. The first tests fill Receipts by hand through AddItem, and EncodedItem cuts a
// single value out of the document so that escaping can be tested alone. The last test starts from
// whole mails and expects the same bytes from copied records, from the views of FindReceipts and
// from the streamed pieces.
Receipt TextReceipt(std::string text) {
    Receipt r;
    r.Item = std::move(text);
    return r;
}

// The "item" member's value as written in the document.
std::string EncodedItem(const std::string& item) {
    Receipts rs;
    rs.AddItem(TextReceipt(item));
    const std::string document = EncodeUploadDocument(rs);
    const std::string key = "\"item\": ";
    // The item is the first member of a receipt, so the first hit is the real key even if the
    // tested text contains the same characters.
    const size_t start = document.find(key) + key.size();
    // The value ends at the first comma followed by a line feed. A line feed inside the text is
    // written as an escape, so the text itself cannot end the search early. The surrounding quotes
    // are part of the result.
    return document.substr(start, document.find(",\n", start) - start);
}

TEST(UploadDocument, WithoutReceiptsIsThreeLinesWithNull) {
    EXPECT_EQ(EncodeUploadDocument(Receipts{}), "{\n  \"Receipts\": null\n}");
}

TEST(UploadDocument, LaysOutEveryMemberInFieldOrder) {
    Receipts rs;
    Receipt first;
    first.Item = "Iron Sword";
    first.Quantity = 2;
    first.Price = -40;
    first.OrderType = "Sell";
    first.Buyer = "Bob";
    first.Seller = "Alice";
    first.Location = "Square";
    first.Date = "2024-01-02";
    first.Index = "1";
    first.Raw = " Details:\n Iron Sword x2";
    rs.AddItem(first);
    // Members not named keep their defaults, so this entry shows that empty texts and a zero price
    // are written out and not left out.
    rs.AddItem(Receipt{.Quantity = 1, .Index = "2"});
    const std::string expected =
        "{\n"
        "  \"Receipts\": [\n"
        "    {\n"
        "      \"item\": \"Iron Sword\",\n"
        "      \"quantity\": 2,\n"
        "      \"price\": -40,\n"
        "      \"order_type\": \"Sell\",\n"
        "      \"buyer\": \"Bob\",\n"
        "      \"seller\": \"Alice\",\n"
        "      \"location\": \"Square\",\n"
        "      \"date\": \"2024-01-02\",\n"
        "      \"index\": \"1\",\n"
        "      \"raw\": \" Details:\\n Iron Sword x2\"\n"
        "    },\n"
        "    {\n"
        "      \"item\": \"\",\n"
        "      \"quantity\": 1,\n"
        "      \"price\": 0,\n"
        "      \"order_type\": \"\",\n"
        "      \"buyer\": \"\",\n"
        "      \"seller\": \"\",\n"
        "      \"location\": \"\",\n"
        "      \"date\": \"\",\n"
        "      \"index\": \"2\",\n"
        "      \"raw\": \"\"\n"
        "    }\n"
        "  ]\n"
        "}";
    EXPECT_EQ(EncodeUploadDocument(rs), expected);
}

TEST(UploadDocument, WritesTheExtremeIntegers) {
    Receipts rs;
    // The magnitude of the smallest int64_t does not fit in int64_t, so writing it by negating
    // first would overflow.
    rs.AddItem(Receipt{.Quantity = std::numeric_limits<int64_t>::max(),
                       .Price = std::numeric_limits<int64_t>::min()});
    const std::string document = EncodeUploadDocument(rs);
    EXPECT_NE(document.find("\"quantity\": 9223372036854775807,\n"), std::string::npos);
    EXPECT_NE(document.find("\"price\": -9223372036854775808,\n"), std::string::npos);
}

TEST(UploadDocument, EscapesTexts) {
    const struct {
        std::string name, text, encoded;
    } cases[] = {
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"short escapes", "\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {"other controls in lower-case hex", std::string("\x00\x01\x1b\x1f", 4),
         R"("\u0000\u0001\u001b\u001f")"},
        {"html characters", "<a href=x>&</a>", R"("\u003ca href=x\u003e\u0026\u003c/a\u003e")"},
        {"solidus and delete stay", "a/b\x7f", "\"a/b\x7f\""},
        {"line and paragraph separators", "\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
        {"valid non-ASCII unchanged", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd\""},
        {"stray bytes",
         "a\xff"
         "b\x80",
         R"("a\ufffdb\ufffd")"},
        {"truncated sequence, one per byte",
         "\xe2\x82"
         "x",
         R"("\ufffd\ufffdx")"},
        {"truncated at the end", "x\xf0\x9f\x98", R"("x\ufffd\ufffd\ufffd")"},
        {"overlong form", "\xc0\xaf", R"("\ufffd\ufffd")"},
        {"surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
        {"Latin-1 text", "Caf\xe9", R"("Caf\ufffd")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodedItem(c.text), c.encoded) << c.name;
    }
}

// Mails whose documents the copied records, the kept blocks and the streamed scan must all
// write alike: nothing, prose only, a block at the very end, and more than one piece's worth.
std::vector<std::string> SampleMails() {
    // The block carries angle brackets, quotes, an ampersand and an invalid byte, so each way of
    // writing has to escape as well as copy.
    const std::string block =
        "Sold <x> Details:\n Rope \"long\" x1,000\n Price: 12 gold\n Commission: 1\n"
        " Vendor Location: Dock & Pier\n Sold by: Ann\n Bought by: B\xe9n\n Date: 2024: 05";
    std::string many;
    // 400 blocks of 144 bytes make 57,600 bytes of receipts in one mail, before the prose between
    // them.
    for (int k = 0; k < 400; ++k) {
        many += "prose " + std::to_string(k) + "\n" + block + "\n";
    }
    return {"", "no receipts here\n", block, "Hi\n" + block + "\nbye\n" + block + "\n", many};
}

TEST(UploadDocument, EveryWayOfWritingAMailGivesTheSameBytes) {
    for (const std::string& mail : SampleMails()) {
        const std::string expected = EncodeUploadDocument(ParseReceipts(mail).rs);
        EXPECT_EQ(EncodeUploadDocument(FindReceipts(mail)), expected);

        std::string streamed;
        // How the document is cut into pieces is left open; just their sum must equal the expected
        // text.
        StreamUploadDocumentOfMail(mail, [&](std::string_view piece) { streamed += piece; });
        EXPECT_EQ(streamed, expected);

        std::vector<std::string_view> written;
        const MailReceipts receipts = FindReceipts(mail);
        EncodeUploadDocument(receipts, [&](std::string_view block) { written.push_back(block); });
        ASSERT_EQ(written.size(), receipts.size());
        for (size_t k = 0; k < written.size(); ++k) {
            // Comparing addresses shows that the callback got the very block inside the mail.
            // Equal contents would prove little, since the sample blocks are identical.
            EXPECT_EQ(written[k].data(), receipts[k].Raw.data()) << "in mail order";
        }
    }
}

}  // namespace
}  // namespace vendlore
