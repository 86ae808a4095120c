// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>

#include "core/receipts/ReceiptParser.h"

namespace vendlore {
namespace {

// Checks which receipts the parser finds in a mail and what it reads from them, starting from a
// well-formed block in which single lines are replaced. Block::Text joins the lines, ParseOne sets
// the block into a small mail and expects one receipt, and Parse also checks that the parser's two
// result lists agree. Further tests put several blocks into one mail to check numbering and
// recovery after a malformed block. StrToInt64 and Receipts::AddItem are tested directly.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The lines of one receipt block; tests change single lines to probe the parser.
struct Block {
    std::string details = "Your vendor has sold an item. Details:";
    std::string item = " Iron Sword x2";
    std::string price = " Price: 12,500 gold";
    std::string commission = " Commission: 625 gold";  // empty: no commission line
    std::string location = " Vendor Location: Market Square, Stall 14";
    std::string firstBy = " Sold by: Alice";
    std::string secondBy = " Bought by: Bob";
    std::string date = " Date sold: 2024-01-02 20:17:57";

    // The date line gets no line feed, so the text equals the Raw of the receipt read from it.
    // Callers add whatever separates blocks.
    std::string Text() const {
        std::string text = details + "\n" + item + "\n" + price + "\n";
        if (!commission.empty()) {
            text += commission + "\n";
        }
        return text + location + "\n" + firstBy + "\n" + secondBy + "\n" + date;
    }
};

std::vector<Receipt> Parse(const std::string& mail) {
    const ParsedMail parsed = ParseReceipts(mail);
    const std::span<const Receipt> csvSlice = parsed.csvSlice();
    // An absent list is turned into an empty one here, so a mail without receipts passes when the
    // CSV list is empty.
    EXPECT_EQ(parsed.rs.Receipts.value_or(std::vector<Receipt>{}),
              std::vector<Receipt>(csvSlice.begin(), csvSlice.end()))
        << "document and CSV list must hold the same receipts";
    // A span owns nothing, so the receipts are copied out before parsed is destroyed.
    return std::vector<Receipt>(csvSlice.begin(), csvSlice.end());
}

Receipt ParseOne(const Block& block) {
    // The greeting keeps the block away from the start of the text, and the line feed keeps its
    // date line from being the end.
    const std::vector<Receipt> receipts = Parse("Greetings\n" + block.Text() + "\n");
    EXPECT_EQ(receipts.size(), 1u) << block.Text();
    // front() on an empty vector is undefined. A blank receipt lets the caller go on after the
    // failed count and report its own fields as well.
    return receipts.empty() ? Receipt{} : receipts.front();
}

TEST(StrToInt64, ReadsEveryDigitRun) {
    // Characters that are not digits are skipped and do not end the number: "1.5" gives 15 and "1
    // 2 x3" gives 123. A value too large is held at kMax, as for 9223372036854775808, which is one
    // above it; the negative side stops at -kMax, one above the smallest int64_t.
    const struct {
        std::string_view text;
        int64_t expected;
    } cases[] = {
        {"12,500", 12500},
        {"1.5", 15},
        {"-40", -40},
        {"40-", 40},
        {"", 0},
        {"-", 0},
        {"-0", 0},
        {"abc", 0},
        {" -5", 5},  // the sign counts only as the very first character
        {"0007", 7},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"1234567890123456789012345", kMax},
        {"-1234567890123456789012345", -kMax},
        {"1 2 x3", 123},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt64(c.text), c.expected) << "text: '" << c.text << "'";
    }
}

TEST(ParseReceipts, ReadsEveryFieldOfARealisticBlock) {
    const Block block;
    const Receipt r = ParseOne(block);
    EXPECT_EQ(r.Item, "Iron Sword");
    EXPECT_EQ(r.Quantity, 2);
    EXPECT_EQ(r.Price, 12500);
    EXPECT_EQ(r.OrderType, "Sell");
    EXPECT_EQ(r.Seller, "Alice");
    EXPECT_EQ(r.Buyer, "Bob");
    EXPECT_EQ(r.Location, "Market Square, Stall 14");
    EXPECT_EQ(r.Date, "2024-01-02 20:17:57");
    EXPECT_EQ(r.Index, "1");
    EXPECT_EQ(r.Raw, block.Text());  // from the start of the Details line, no final line feed
}

TEST(ParseReceipts, ItemLineAndQuantity) {
    // A quantity counts only when white space, x and digits or commas close the line; otherwise
    // the whole text is the item and the quantity is 1. So "Potion x2 x3" splits at the last x,
    // and "Rope x5 " with its trailing space does not split at all. "x," does split, but a comma
    // holds no digit, hence 0.
    const struct {
        std::string itemLine;
        std::string item;
        int64_t quantity;
    } cases[] = {
        {" Iron Sword x1,000", "Iron Sword", 1000},
        {" Iron Sword", "Iron Sword", 1},
        {" Potion x2 of Healing", "Potion x2 of Healing", 1},
        {" Potion x2 x3", "Potion x2", 3},
        {" Arrows x,", "Arrows", 0},
        {"  Shield x4", " Shield", 4},
        {" Rope\tx5", "Rope", 5},
        {" Rope x5 ", "Rope x5 ", 1},
        {" x7", "x7", 1},  // the line's leading space belongs to no field
        {"  x7", "", 7},
        {" ", "", 1},
        {" Caf\xc3\xa9 \xff x3", "Caf\xc3\xa9 \xff", 3},
    };
    for (const auto& c : cases) {
        Block block;
        block.item = c.itemLine;
        const Receipt r = ParseOne(block);
        EXPECT_EQ(r.Item, c.item) << "item line: '" << c.itemLine << "'";
        EXPECT_EQ(r.Quantity, c.quantity) << "item line: '" << c.itemLine << "'";
    }
}

TEST(ParseReceipts, PriceLine) {
    // The price is the text between " Price: " and the last " gold", read by the rules of
    // StrToInt64. With two spaces before gold that text is empty and gives 0, yet the block still
    // counts as a receipt.
    const struct {
        std::string priceLine;
        int64_t price;
    } cases[] = {
        {" Price: 12,500 gold", 12500},
        {" Price: -40 gold", -40},
        {" Price: 40- gold", 40},
        {" Price:  gold", 0},
        {" Price: 1234567890123456789012345 gold", kMax},
        {" Price: -1234567890123456789012345 gold", -kMax},
        {" Price: 5 gold gold", 5},  // the price text ends at the last " gold"
    };
    for (const auto& c : cases) {
        Block block;
        block.price = c.priceLine;
        EXPECT_EQ(ParseOne(block).Price, c.price) << "price line: '" << c.priceLine << "'";
    }
}

TEST(ParseReceipts, OrderTypeComesFromTheFirstByLine) {
    // Just the exact words "Sold" and "Placed" give an order type. With another word the type and
    // both names stay empty, even though the second by line still names Bob.
    const struct {
        std::string firstBy;
        std::string orderType, seller, buyer;
    } cases[] = {
        {" Sold by: Alice", "Sell", "Alice", "Bob"},
        {" Placed by: Alice", "Buy", "Alice", "Bob"},  // names are not swapped
        {" sold by: Alice", "", "", ""},
        {" Listed by: Alice", "", "", ""},
        {" Sold by: Alice by: Carol", "", "", ""},  // the word runs to the last " by: "
        {"  Sold by: Alice", "", "", ""},           // the word then starts with a space
    };
    for (const auto& c : cases) {
        Block block;
        block.firstBy = c.firstBy;
        const Receipt r = ParseOne(block);
        EXPECT_EQ(r.OrderType, c.orderType) << c.firstBy;
        EXPECT_EQ(r.Seller, c.seller) << c.firstBy;
        EXPECT_EQ(r.Buyer, c.buyer) << c.firstBy;
        EXPECT_EQ(r.Item, "Iron Sword") << "the other fields are still read: " << c.firstBy;
    }
}

TEST(ParseReceipts, DateIsWhatFollowsTheLastColonSpace) {
    // A colon splits only when a space follows it, so the colons inside 20:17:57 stay in the date,
    // while "Mon: 3 Jan" loses its weekday.
    const struct {
        std::string dateLine;
        std::string date;
    } cases[] = {
        {" Date sold: 2024-01-02 20:17:57", "2024-01-02 20:17:57"},
        {" Date: 20:17:57", "20:17:57"},
        {" Date placed: Mon: 3 Jan", "3 Jan"},
        {" Date: ", ""},
    };
    for (const auto& c : cases) {
        Block block;
        block.date = c.dateLine;
        EXPECT_EQ(ParseOne(block).Date, c.date) << c.dateLine;
    }
}

TEST(ParseReceipts, CommissionLineChangesOnlyRaw) {
    Block with;
    Block without;
    without.commission.clear();
    Receipt a = ParseOne(with);
    Receipt b = ParseOne(without);
    EXPECT_NE(a.Raw, b.Raw);
    // Raw holds the commission line itself, so it is emptied on both sides before the remaining
    // fields are compared.
    a.Raw.clear();
    b.Raw.clear();
    EXPECT_EQ(a, b);
}

TEST(ParseReceipts, MalformedBlocksYieldNothingButTheirNeighboursDo) {
    Block twoSpacesPrice;
    twoSpacesPrice.price = "  Price: 5 gold";
    Block twoSpacesLocation;
    twoSpacesLocation.location = "  Vendor Location: Square";
    Block twoSpacesCommission;
    twoSpacesCommission.commission = "  Commission: 1 gold";
    Block twoSpacesDate;
    twoSpacesDate.date = "  Date: today";
    Block noLocation;
    noLocation.location = " Price: 3 gold";  // stands where the location belongs
    Block good;
    good.item = " Good Item";
    for (const Block* bad :
         {&twoSpacesPrice, &twoSpacesLocation, &twoSpacesCommission, &twoSpacesDate, &noLocation}) {
        // The malformed block stands between two good ones. Index "2" on the last shows that a
        // refused block uses up no number and does not swallow the block behind it.
        const std::vector<Receipt> receipts =
            Parse(good.Text() + "\n\n" + bad->Text() + "\n\n" + good.Text() + "\n");
        ASSERT_EQ(receipts.size(), 2u) << bad->Text();
        EXPECT_EQ(receipts[0].Index, "1");
        EXPECT_EQ(receipts[1].Index, "2");
        EXPECT_EQ(receipts[1].Item, "Good Item");
    }
}

TEST(ParseReceipts, CarriageReturnLineEndsYieldNoReceipt) {
    std::string crlf;
    // The loop runs over a temporary string, which the range-based for keeps alive to its end; the
    // Block it came from is no longer needed.
    for (const char c : Block().Text() + "\n") {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    EXPECT_TRUE(Parse(crlf).empty());
}

TEST(ParseReceipts, CarriageReturnInsideALineIsAnOrdinaryCharacter) {
    Block block;
    block.location = " Vendor Location: Stall\r7";
    block.item = " Rope\rx5";  // \s accepts a carriage return before the x
    const Receipt r = ParseOne(block);
    EXPECT_EQ(r.Location, "Stall\r7");
    EXPECT_EQ(r.Item, "Rope");
    EXPECT_EQ(r.Quantity, 5);
}

TEST(ParseReceipts, InvalidUtf8BytesAreKeptAndDoNotHideTheBlock) {
    Block block;
    // Invalid bytes stand both in front of " Details:" and inside a value, and both must come back
    // byte for byte.
    block.details = "Caf\xe9 \xff\xfe Details:";
    block.location = " Vendor Location: Stand \x80\xc3";
    const Receipt r = ParseOne(block);
    EXPECT_EQ(r.Location, "Stand \x80\xc3");
    EXPECT_TRUE(r.Raw.starts_with("Caf\xe9 \xff\xfe Details:\n"));
}

TEST(ParseReceipts, NumbersEveryBlockOfAMailAndRestartsForTheNext) {
    Block first;
    Block second;
    second.item = " Bread";
    second.firstBy = " Placed by: Carol";
    second.commission.clear();
    Block third;
    third.details = " Details:";  // nothing in front of " Details:"
    const std::string mail = "Hello trader,\n" + first.Text() + "\n" + second.Text() +
                             "\nthanks\n" + third.Text();  // the last date line ends the text
    const std::vector<Receipt> receipts = Parse(mail);
    ASSERT_EQ(receipts.size(), 3u);
    EXPECT_EQ(receipts[0].Index, "1");
    EXPECT_EQ(receipts[1].Index, "2");
    EXPECT_EQ(receipts[1].OrderType, "Buy");
    EXPECT_EQ(receipts[1].Item, "Bread");
    EXPECT_EQ(receipts[2].Index, "3");
    EXPECT_EQ(receipts[2].Raw, third.Text());
    // A second call starts again at 1, so the count belongs to one mail and is not carried between
    // calls.
    EXPECT_EQ(Parse(first.Text()).front().Index, "1");
}

TEST(ParseReceipts, BackToBackBlocksAreAllFound) {
    // The second block's Details line directly follows the first block's date line.
    const std::string mail = Block().Text() + "\n" + Block().Text() + "\n" + Block().Text();
    // Three receipts come out only if the match of one block leaves the next Details line unread.
    EXPECT_EQ(Parse(mail).size(), 3u);
}

TEST(ParseReceipts, MailWithoutReceiptsHasAnAbsentList) {
    // The third text begins like a block but ends after its item line. The list must be absent and
    // not merely empty, because the upload document writes an absent list as null.
    for (const std::string mail :
         {"", "Dear player,\nthanks for trading.\n", " Details:\n Item\n"}) {
        const ParsedMail parsed = ParseReceipts(mail);
        EXPECT_FALSE(parsed.rs.Receipts.has_value()) << mail;
        EXPECT_TRUE(parsed.csvSlice().empty());
    }
}

TEST(Receipts, AddItemCreatesTheListOnFirstUse) {
    Receipts rs;
    EXPECT_FALSE(rs.Receipts.has_value());
    Receipt r;
    r.Item = "a";
    EXPECT_EQ(rs.AddItem(r).size(), 1u);
    // Changing r after the first call must not alter the stored entry, so list[0] still reads "a"
    // below.
    r.Item = "b";
    const std::vector<Receipt>& list = rs.AddItem(r);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Item, "a");
    EXPECT_EQ(list[1].Item, "b");
}

}  // namespace
}  // namespace vendlore
