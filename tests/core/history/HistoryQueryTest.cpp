// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <numeric>

#include "core/receipts/CsvSideFile.h"
#include "core/receipts/ReceiptParser.h"
#include "history/HistoryFixtures.h"
#include "history/LocalZone.h"

namespace vendlore {

// Tests what a history answers about its stored receipts: summaries, gold per day or week, top
// items and buyers, sorted ids, rows by id, and CSV export. The HistoryQuery fixture scans two
// mails with six receipts in its constructor, and its helpers SummaryOf, Buckets and Ids turn a
// query error into a failed expectation and a plain value. Tests that need more data write another
// mail and scan again before they ask. Totals that may pass 64 bits are compared as decimal text.
// The export tests check both the bytes written and what becomes of whatever stood at the chosen
// path.
void PrintTo(const SalesSummary& s, std::ostream* out) {
    *out << "{receipts " << s.receipts << ", gold " << DecimalText(s.gold) << ", sold "
         << DecimalText(s.soldGold) << ", bought " << DecimalText(s.boughtGold) << "}";
}
// GoogleTest finds PrintTo by the type's namespace, so this stands outside the unnamed one. Gold
// can pass 64 bits and is printed through DecimalText.
void PrintTo(const GoldBucket& b, std::ostream* out) {
    *out << "{" << b.start << ": " << DecimalText(b.gold) << " in " << b.receipts << "}";
}

namespace {

using test::Block;
using test::Mail;

// A Monday, so the first week bucket starts at the same instant as the first day bucket.
constexpr int64_t kJan1 = 1704067200;  // Monday 2024-01-01 00:00:00 UTC
constexpr int64_t kDay = 86400;

// Six receipts, in UTC, with ids 1 to 6 in this order:
//  1 Iron Sword x2  300 Sell  Ben   Dock     Jan 1 10:00
//  2 iron sword     100 Sell  Cara  Market   Jan 1 23:30
//  3 Épée x4       1000 Buy   Dan   Harbour  Jan 3 08:00
//  4 Rope x10        50 Sell  Ben   Dock     Jan 8 12:00
//  5 ÉPÉE           600 Sell  Ben   Market   Jan 8 13:00
//  6 Lamp            20 -     -     Dock     Jan 10 09:00
// Seller is Ann on 1 to 5.
class HistoryQuery : public test::HistoryTest {
protected:
    // Blocks leave out what the fixtures fill in: Rope names no buyer or place, yet is stored with
    // Ben and Dock. A trailing "x10" becomes the quantity, "Placed" makes a purchase, and "Given"
    // a receipt that is neither sold nor bought.
    HistoryQuery() {
        WriteMail("q1.txt", Mail({
                                {.item = "Iron Sword x2",
                                 .price = "300",
                                 .buyer = "Ben",
                                 .date = "2024-01-01 10:00:00"},
                                {.item = "iron sword",
                                 .price = "100",
                                 .buyer = "Cara",
                                 .location = "Market",
                                 .date = "2024-01-01 23:30:00"},
                                {.item = "Épée x4",
                                 .price = "1,000",
                                 .word = "Placed",
                                 .buyer = "Dan",
                                 .location = "Harbour",
                                 .date = "2024-01-03 08:00:00"},
                            }));
        WriteMail(
            "q2.txt",
            Mail({
                {.item = "Rope x10", .price = "50", .date = "2024-01-08 12:00:00"},
                {.item = "ÉPÉE",
                 .price = "600",
                 .location = "Market",
                 .date = "2024-01-08 13:00:00"},
                {.item = "Lamp", .price = "20", .word = "Given", .date = "2024-01-10 09:00:00"},
            }));
        Scan();
    }

    SalesSummary SummaryOf(const SalesFilter& filter) {
        Result<SalesSummary> summary = history->Summary(filter);
        EXPECT_TRUE(summary.ok()) << (summary.ok() ? "" : summary.error().text);
        // No real selection counts -1 receipts, so a failed query can't match an expected row by
        // chance.
        return summary.ok() ? *summary : SalesSummary{-1, -1, -1, -1};
    }

    std::vector<GoldBucket> Buckets(const SalesFilter& filter, BucketSize size) {
        Result<std::vector<GoldBucket>> buckets = history->GoldPerBucket(filter, size);
        EXPECT_TRUE(buckets.ok()) << (buckets.ok() ? "" : buckets.error().text);
        return buckets.ok() ? *buckets : std::vector<GoldBucket>{};
    }

    std::vector<int64_t> Ids(const SalesFilter& filter, SalesColumn column, bool ascending) {
        Result<std::vector<int64_t>> ids = history->RowIds(filter, column, ascending);
        EXPECT_TRUE(ids.ok()) << (ids.ok() ? "" : ids.error().text);
        return ids.ok() ? *ids : std::vector<int64_t>{};
    }

    // Members are set up before the constructor's body, so the scan there already runs in this
    // zone. A test may put another zone over it with a LocalZone of its own.
    const test::LocalZone zone_{"UTC0"};
};

// Shared by the summary test and the bucket test, so both ways of adding up are held to the same
// figures.
struct FilterRow {
    const char* name;
    SalesFilter filter;
    // Receipts, gold, gold sold, gold bought. Gold need not be the sum of the last two: for
    // everything it is 2070 = 1050 + 1000 + 20, where the Lamp's 20 is neither.
    SalesSummary expected;
};

// The bounds are tried at exact receipt times: 36000 s into Jan 1 is 10:00, the time of receipt 1,
// which counts; nine days and 32400 s is Jan 10 09:00, the Lamp's time, which does not, so five
// receipts remain. The text with \x1f is split into two literals, since a hex escape would
// otherwise take the b and e of "ben" as further digits.
const FilterRow kFilters[] = {
    {"everything", {}, {6, 2070, 1050, 1000}},
    {"sold", {.orders = OrderKind::Sold}, {4, 1050, 1050, 0}},
    {"bought", {.orders = OrderKind::Bought}, {1, 1000, 0, 1000}},
    {"from noon Jan 1 to before noon Jan 8",
     {.from = kJan1 + kDay / 2, .to = kJan1 + 7 * kDay + kDay / 2},
     {2, 1100, 100, 1000}},
    {"from is inclusive, to is not",
     {.from = kJan1 + 36000, .to = kJan1 + 9 * kDay + 32400},
     {5, 2050, 1050, 1000}},
    {"item, other case, beyond ASCII", {.text = "épée"}, {2, 1600, 600, 1000}},
    {"item in capitals", {.text = "IRON"}, {2, 400, 400, 0}},
    {"buyer", {.text = "cara"}, {1, 100, 100, 0}},
    {"seller", {.text = "ANN"}, {5, 2050, 1050, 1000}},
    {"location", {.text = "harb"}, {1, 1000, 0, 1000}},
    {"all at once",
     {.from = kJan1, .to = kJan1 + kDay, .orders = OrderKind::Sold, .text = "sword"},
     {2, 400, 400, 0}},
    {"no match across two fields", {.text = "rope ben"}, {0, 0, 0, 0}},
    {"not even with the separator",
     {.text = "rope\x1f"
              "ben"},
     {0, 0, 0, 0}},
    {"text is not a pattern", {.text = "%"}, {0, 0, 0, 0}},
    {"a quote is only a quote", {.text = "'"}, {0, 0, 0, 0}},
};

// Text is looked for in item, buyer, seller and location, one field at a time and without regard
// to case. Receipt 4 has both Rope and Ben, yet "rope ben" finds nothing, because no single field
// holds it.
TEST_F(HistoryQuery, SummaryCountsTheSelection) {
    for (const FilterRow& row : kFilters) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SummaryOf(row.filter), row.expected);
    }
}

// Asks for the same text before and after a scan, so an answer or a list of matching texts
// remembered from the first call would show up as a stale 0.
TEST_F(HistoryQuery, SameTextFilterSeesWhatALaterScanAdded) {
    EXPECT_EQ(SummaryOf({.text = "jug"}).receipts, 0);
    WriteMail("q3.txt", Mail({{.item = "Clay Jug", .date = "2024-02-01"}}));
    Scan();
    EXPECT_EQ(SummaryOf({.text = "jug"}).receipts, 1);

    // Seen through another connection too.
    std::unique_ptr<SalesHistory> other = test::OpenHistory(dbPath);
    ASSERT_TRUE(other);
    Result<SalesSummary> before = other->Summary({.text = "bowl"});
    ASSERT_TRUE(before.ok());
    // This first question must come before the scan: it is what could leave something remembered
    // in the other connection.
    EXPECT_EQ(before->receipts, 0);
    WriteMail("q4.txt", Mail({{.item = "Bowl", .date = "2024-02-02"}}));
    Scan();
    Result<SalesSummary> after = other->Summary({.text = "bowl"});
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->receipts, 1);
}

// Days without receipts between the first and the last are expected as zero buckets, ten in all
// from Jan 1 to Jan 10.
TEST_F(HistoryQuery, BucketsCoverEveryLocalDayOrWeekAndAddUpToTheSummary) {
    std::vector<GoldBucket> days;
    for (int d = 0; d < 10; ++d) {
        days.push_back({kJan1 + d * kDay, 0, 0});
    }
    days[0] = {kJan1, 400, 2};
    days[2] = {kJan1 + 2 * kDay, 1000, 1};
    days[7] = {kJan1 + 7 * kDay, 650, 2};
    days[9] = {kJan1 + 9 * kDay, 20, 1};
    EXPECT_EQ(Buckets({}, BucketSize::Day), days);
    // Week one takes days 0 and 2, 400 + 1000, and week two days 7 and 9, 650 + 20; together the
    // 2070 of the summary.
    EXPECT_EQ(Buckets({}, BucketSize::Week),
              (std::vector<GoldBucket>{{kJan1, 1400, 3}, {kJan1 + 7 * kDay, 670, 3}}));

    for (const FilterRow& row : kFilters) {
        SCOPED_TRACE(row.name);
        for (const BucketSize size : {BucketSize::Day, BucketSize::Week}) {
            const std::vector<GoldBucket> buckets = Buckets(row.filter, size);
            int64_t gold = 0;
            int64_t receipts = 0;
            for (const GoldBucket& b : buckets) {
                gold += b.gold;
                receipts += b.receipts;
            }
            EXPECT_EQ(gold, row.expected.gold);
            EXPECT_EQ(receipts, row.expected.receipts);
            // A selection without receipts gives no buckets at all, not a row of zeros.
            EXPECT_EQ(buckets.empty(), row.expected.receipts == 0);
        }
    }
}

TEST_F(HistoryQuery, BucketsFollowTheLocalZone) {
    // The receipts were scanned under UTC; only the bucket edges are worked out in Berlin time.
    const test::LocalZone berlin(test::kBerlin);
    // Receipt 2 (23:30 UTC) falls on Jan 2 in Berlin; midnight there is 23:00 UTC.
    const std::vector<GoldBucket> days = Buckets({.to = kJan1 + 3 * kDay}, BucketSize::Day);
    // Each start is 3600 s before UTC midnight. Receipt 1 at 10:00 UTC stays on Jan 1, so the 400
    // gold of one UTC day splits into 300 and 100.
    EXPECT_EQ(days, (std::vector<GoldBucket>{{kJan1 - 3600, 300, 1},
                                             {kJan1 + kDay - 3600, 100, 1},
                                             {kJan1 + 2 * kDay - 3600, 1000, 1}}));
}

TEST_F(HistoryQuery, BucketsStartAtMidnightAcrossASummerTimeChange) {
    const test::LocalZone berlin(test::kBerlin);
    // 2024-03-31 is 23 hours long in Berlin; the days around it begin at local midnight.
    WriteMail("spring.txt", Mail({{.item = "Before", .date = "2024-03-30 12:00:00"},
                                  {.item = "After", .date = "2024-04-01 12:00:00"}}));
    Scan();
    // The lower bound is 01:00 in Berlin, an hour past local midnight, yet the first bucket starts
    // at midnight, not at the bound.
    const std::vector<GoldBucket> days =
        Buckets({.from = 1711756800 /* 2024-03-30 00:00 UTC */}, BucketSize::Day);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].start, 1711753200);  // 2024-03-30 00:00 CET
    EXPECT_EQ(days[1].start, 1711839600);  // 2024-03-31 00:00 CET
    // 82,800 s after the day before, which is 23 hours. Adding a fixed 86,400 would give
    // 1711926000, already 01:00.
    EXPECT_EQ(days[2].start, 1711922400);  // 2024-04-01 00:00 CEST
    EXPECT_EQ(days[1].receipts, 0);
}

// Totals go by the item's exact spelling: Épée and ÉPÉE are two items here, although a text filter
// finds both.
TEST_F(HistoryQuery, TopItemsAndBuyersByGold) {
    Result<std::vector<ItemTotal>> items = history->TopItems({}, 4);
    ASSERT_TRUE(items.ok());
    const struct {
        const char* item;
        int64_t receipts;
        const char* quantity;
        const char* gold;
    } expectedItems[] = {
        {"Épée", 1, "4", "1000"},
        {"ÉPÉE", 1, "1", "600"},
        {"Iron Sword", 1, "2", "300"},
        {"iron sword", 1, "1", "100"},
    };
    ASSERT_EQ(items->size(), std::size(expectedItems));
    for (size_t k = 0; k < items->size(); ++k) {
        SCOPED_TRACE(expectedItems[k].item);
        const ItemTotal& got = (*items)[k];
        EXPECT_EQ(got.item, expectedItems[k].item);
        EXPECT_EQ(got.receipts, expectedItems[k].receipts);
        EXPECT_EQ(DecimalText(got.quantity), expectedItems[k].quantity);
        EXPECT_EQ(DecimalText(got.gold), expectedItems[k].gold);
    }

    // Several receipts of one item: gold and quantity add up before dividing.
    WriteMail("more rope.txt", Mail({{.item = "Rope x30", .price = "100", .date = "2024-02-01"},
                                     {.item = "Rope", .price = "9", .date = "2024-02-02"}}));
    Scan();
    Result<std::vector<ItemTotal>> rope = history->TopItems({.text = "rope"}, 10);
    ASSERT_TRUE(rope.ok());
    ASSERT_EQ(rope->size(), 1u);
    // Rope x10 at 50, x30 at 100 and a single one at 9: quantity 41, gold 159.
    EXPECT_EQ((*rope)[0].receipts, 3);
    EXPECT_EQ(DecimalText((*rope)[0].quantity), "41");
    EXPECT_EQ(DecimalText((*rope)[0].gold), "159");

    // Ends on Jan 21, which keeps the two February rope receipts out of Ben's total of 300 + 50 +
    // 600.
    Result<std::vector<BuyerTotal>> buyers = history->TopBuyers({.to = kJan1 + 20 * kDay}, 10);
    ASSERT_TRUE(buyers.ok());
    ASSERT_EQ(buyers->size(), 3u);  // the Lamp's receipt names no buyer
    const std::pair<std::string, std::pair<int64_t, const char*>> expectedBuyers[] = {
        {"Dan", {1, "1000"}}, {"Ben", {3, "950"}}, {"Cara", {1, "100"}}};
    for (size_t k = 0; k < buyers->size(); ++k) {
        EXPECT_EQ((*buyers)[k].buyer, expectedBuyers[k].first);
        EXPECT_EQ((*buyers)[k].receipts, expectedBuyers[k].second.first);
        EXPECT_EQ(DecimalText((*buyers)[k].gold), expectedBuyers[k].second.second);
    }
    Result<std::vector<BuyerTotal>> soldTo = history->TopBuyers({.orders = OrderKind::Sold}, 1);
    ASSERT_TRUE(soldTo.ok());
    ASSERT_EQ(soldTo->size(), 1u);
    EXPECT_EQ((*soldTo)[0].buyer, "Ben");
}

// Prices at both 64-bit limits: sums run past them, exactly, in every figure.
TEST_F(HistoryQuery, SumsStayExactBeyondTheLimitsOf64Bits) {
    const Block crown{.item = "Crown x8", .price = "9223372036854775807", .date = "2030-01-01"};
    // Twelve equal blocks in one mail are twelve receipts; merged into one they would give a
    // single limit instead of twelve.
    std::vector<Block> receipts(12, crown);
    // An "x," with no digit after the x is read as a quantity of 0, which the end of the test
    // checks.
    receipts.push_back({.item = "Cap x,", .price = "-40", .date = "2030-01-02"});
    receipts.push_back({.item = "Debt", .price = "-9223372036854775807", .date = "2030-01-01"});
    receipts.push_back({.item = "Debt", .price = "-9223372036854775807", .date = "2030-01-01"});
    receipts.push_back({.item = "Bond", .price = "4", .word = "Placed", .date = "2030-01-03"});
    WriteMail("huge.txt", Mail(receipts));
    Scan();
    // 12 times the limit: 110,680,464,442,257,309,684.
    const struct {
        const char* name;
        SalesFilter filter;
        const char *gold, *sold, *bought;
    } rows[] = {
        {"crowns", {.text = "crown"}, "110680464442257309684", "110680464442257309684", "0"},
        {"debts", {.text = "debt"}, "-18446744073709551614", "-18446744073709551614", "0"},
        {"all of 2030",
         {.from = 1893456000},
         "92233720368547758034",  // 12 MAX - 2 MAX - 40 + 4
         "92233720368547758030",
         "4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SalesSummary summary = SummaryOf(row.filter);
        EXPECT_EQ(DecimalText(summary.gold), row.gold);
        EXPECT_EQ(DecimalText(summary.soldGold), row.sold);
        EXPECT_EQ(DecimalText(summary.boughtGold), row.bought);
    }
    EXPECT_EQ(DecimalText(Buckets({.text = "crown"}, BucketSize::Week)[0].gold),
              "110680464442257309684");

    // The item with the most gold comes first, not tied at the limit with a smaller one.
    WriteMail("less.txt",
              Mail({{.item = "Anvil", .price = "9223372036854775807", .date = "2030-02-01"}}));
    Scan();
    Result<std::vector<ItemTotal>> items = history->TopItems({.from = 1893456000}, 2);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].item, "Crown");
    EXPECT_EQ(DecimalText((*items)[0].gold), "110680464442257309684");
    EXPECT_EQ(DecimalText((*items)[0].quantity), "96");
    EXPECT_EQ((*items)[1].item, "Anvil");
    Result<std::vector<BuyerTotal>> buyers = history->TopBuyers({.from = 1893456000}, 1);
    ASSERT_TRUE(buyers.ok());
    ASSERT_EQ(buyers->size(), 1u);
    // Every block here leaves the buyer to the fixtures, so all go to Ben: 12 limits of crowns,
    // less 2 of debts, plus 1 for the Anvil, and -40 + 4 from Cap and Bond.
    EXPECT_EQ(DecimalText((*buyers)[0].gold), "101457092405402533841");  // 11 MAX - 36

    Result<std::vector<ItemTotal>> cap = history->TopItems({.text = "cap"}, 5);
    ASSERT_TRUE(cap.ok());
    ASSERT_EQ(cap->size(), 1u);
    EXPECT_EQ(DecimalText((*cap)[0].quantity), "0");
}

// Equal values keep the order of ids 1 to 6: receipts 2, 5 and 6 have quantity 1 and come before
// the quantities 2, 4 and 10. Descending must turn ties round too, so these three end as 6, 5, 2.
// An empty buyer, seller or order type sorts first, as the Lamp shows. ÉPÉE comes before Épée
// because its second letter, P, is a smaller byte than p.
TEST_F(HistoryQuery, RowIdsSortByEveryColumnAndDescendingIsTheReverse) {
    const struct {
        SalesColumn column;
        std::vector<int64_t> ascending;
    } rows[] = {
        {SalesColumn::Time, {1, 2, 3, 4, 5, 6}},
        {SalesColumn::Item, {1, 2, 6, 4, 5, 3}},  // ASCII case ignored, then bytes
        {SalesColumn::Quantity, {2, 5, 6, 1, 3, 4}},
        {SalesColumn::Price, {6, 4, 2, 1, 5, 3}},
        {SalesColumn::OrderType, {6, 3, 1, 2, 4, 5}},
        {SalesColumn::Buyer, {6, 1, 4, 5, 2, 3}},
        {SalesColumn::Seller, {6, 1, 2, 3, 4, 5}},
        {SalesColumn::Location, {1, 4, 6, 3, 2, 5}},
        {SalesColumn::MailFile, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.column));
        EXPECT_EQ(Ids({}, row.column, true), row.ascending);
        std::vector<int64_t> descending(row.ascending.rbegin(), row.ascending.rend());
        EXPECT_EQ(Ids({}, row.column, false), descending);
    }
    EXPECT_EQ(Ids({.orders = OrderKind::Sold, .text = "iron"}, SalesColumn::Price, false),
              (std::vector<int64_t>{1, 2}));

    // New texts and files after a scan take their places too.
    WriteMail("q1b.txt", Mail({{.item = "Jug", .buyer = "Bo", .date = "2024-01-05"}}));
    Scan();
    EXPECT_EQ(Ids({}, SalesColumn::Item, true), (std::vector<int64_t>{1, 2, 7, 6, 4, 5, 3}));
    EXPECT_EQ(Ids({}, SalesColumn::Buyer, true), (std::vector<int64_t>{6, 1, 4, 5, 7, 2, 3}));
    EXPECT_EQ(Ids({}, SalesColumn::MailFile, true), (std::vector<int64_t>{1, 2, 3, 7, 4, 5, 6}));
}

// An unknown id leaves no gap, so a position in the result need not match the one in the request:
// 1 is asked for at index 2 and comes back at index 1.
TEST_F(HistoryQuery, RowsByIdKeepTheAskedOrderAndSkipUnknownIds) {
    const std::vector<int64_t> ids = {5, 99, 1};
    Result<std::vector<SalesRow>> rows = history->RowsById(ids);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].id, 5);
    EXPECT_EQ((*rows)[0].item, "ÉPÉE");
    EXPECT_EQ((*rows)[0].mailFile, "q2.txt");
    EXPECT_EQ((*rows)[1].id, 1);
    EXPECT_EQ((*rows)[1].date, "2024-01-01 10:00:00");
}

TEST_F(HistoryQuery, ExportWritesTheSideFileDialectWithTheMailName) {
    // The quotes in the item and the comma in the location need CSV quoting, and the word "Given"
    // leaves order type, buyer and seller empty.
    const std::string mail = Mail({{.item = " Bow \"Long\" x2",
                                    .price = "70",
                                    .location = "Dock, Pier 4",
                                    .date = "2023-12-31 10:00:00"},
                                   {.item = "Plain", .word = "Given", .date = "2023-12-30"}});
    WriteMail("a,b.txt", mail);
    Scan();
    const std::string path = dir.Path("export.csv");
    dir.Write("export.csv", "an older export\n");
    // Ending at Jan 1 leaves out the six receipts of the fixture and keeps the two of this mail.
    ASSERT_FALSE(history->ExportCsv({.to = kJan1}, path));

    // Oldest first: Plain of Dec 30 precedes the bow of Dec 31, which the mail lists first.
    const std::string expected =
        "item,quantity,price,order_type,buyer,seller,location,date,mail_file\n"
        "Plain,1,100,,,,Dock,2023-12-30,\"a,b.txt\"\n"
        "\" Bow \"\"Long\"\"\",2,70,Sell,Ben,Ann,\"Dock, Pier 4\",2023-12-31 10:00:00,"
        "\"a,b.txt\"\n";
    EXPECT_EQ(dir.Read("export.csv"), expected);

    // The first eight columns are exactly the side file's rows for the same receipts.
    ParsedMail parsed = ParseReceipts(mail);
    // The parsed receipts keep the mail's order while the export goes from oldest to newest, hence
    // the reversal.
    std::vector<Receipt> oldestFirst(parsed.csvSlice().rbegin(), parsed.csvSlice().rend());
    std::string eight;
    for (size_t from = 0; from < expected.size();) {
        const size_t end = expected.find('\n', from);
        std::string_view line(expected.data() + from, end - from);
        // The mail's name has a comma of its own, so cutting at the last comma would leave half of
        // it; the whole ending is matched instead.
        for (const std::string_view last : {",mail_file", ",\"a,b.txt\""}) {
            if (line.ends_with(last)) {
                line.remove_suffix(last.size());
            }
        }
        eight += std::string(line) + "\n";
        from = end + 1;
    }
    EXPECT_EQ(eight, EncodeCsv(oldestFirst));

    // An empty selection is the header row alone.
    ASSERT_FALSE(history->ExportCsv({.text = "nothing like it"}, path));
    EXPECT_EQ(dir.Read("export.csv"),
              "item,quantity,price,order_type,buyer,seller,location,date,mail_file\n");
}

// The names in `folder`, sorted.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What is at `path` itself, links not followed.
std::filesystem::file_type TypeAt(const std::string& path) {
    // Gives not_found instead of throwing when the path is missing or a parent is a plain file, as
    // two rows below need.
    return std::filesystem::symlink_status(path).type();
}

// A regular file or a link at the chosen path is replaced by the export; anything else stays
// as it was and the export fails, naming the chosen path and leaving nothing beside it.
TEST_F(HistoryQuery, ExportReplacesAFileOrALinkAndRefusesEverythingElse) {
    using Type = std::filesystem::file_type;
    const std::string header =
        "item,quantity,price,order_type,buyer,seller,location,date,mail_file\n";
    const std::string elsewhere = dir.Write("elsewhere/mine.csv", "mine\n");
    const struct {
        const char* name;
        const char* target;                                 // below the row's own folder
        std::function<bool(const std::string& path)> make;  // false: cannot be made here
        // For the link this is regular: the link itself is replaced and its target left alone.
        Type typeAfter;
        const char* error;  // empty: the export succeeds
    } rows[] = {
        {"regular file", "out.csv",
         [](const std::string& path) {
             std::ofstream(path) << "old\n";
             return true;
         },
         Type::regular, ""},
        {"link to a file elsewhere", "out.csv",
         [&](const std::string& path) {
             std::filesystem::create_symlink(elsewhere, path);
             return true;
         },
         Type::regular, ""},
        {"folder", "out.csv",
         [](const std::string& path) {
             std::filesystem::create_directory(path);
             std::ofstream(path + "/inside") << "x";
             return true;
         },
         Type::directory, "not a regular file"},
        {"FIFO", "out.csv",
         [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, Type::fifo,
         "not a regular file"},
        {"device node", "out.csv",
         [](const std::string& path) {
             // Making a device node needs privileges an ordinary user lacks; the row is then
             // skipped, not failed.
             return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         Type::character, "not a regular file"},
        {"folder that does not exist", "missing/out.csv", [](const std::string&) { return true; },
         Type::not_found, "No such file or directory"},
        {"a file where a folder belongs", "plain/out.csv",
         [](const std::string& path) {
             std::ofstream(std::filesystem::path(path).parent_path()) << "plain";
             return true;
         },
         Type::not_found, "Not a directory"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        // Each row works in its own folder, numbered by its place in the table, so one row's
        // leftovers can't enter another's listing.
        const std::string folder = dir.Path("case" + std::to_string(i));
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/" + row.target;
        if (!row.make(path)) {
            std::cout << "skipped \"" << row.name << "\": cannot be made here\n";
            continue;
        }
        // Taken after make, so a target that make created is already listed; an export that
        // succeeds replaces it and leaves the same names.
        const std::vector<std::string> before = Listing(folder);

        const Status failed = history->ExportCsv({.text = "nothing like it"}, path);

        EXPECT_EQ(TypeAt(path), row.typeAfter);
        EXPECT_EQ(Listing(folder), before) << "nothing left beside it";
        EXPECT_EQ(dir.Read("elsewhere/mine.csv"), "mine\n") << "a link is never written through";
        if (row.error[0] == '\0') {
            ASSERT_EQ(failed, std::nullopt);
            EXPECT_EQ(dir.Read(path.substr(dir.path().size() + 1)), header);
            continue;
        }
        ASSERT_NE(failed, std::nullopt);
        EXPECT_NE(failed->text.find(path + ": " + row.error), std::string::npos) << failed->text;
        EXPECT_EQ(failed->text.find(".export-"), std::string::npos) << failed->text;
    }
    // The folder row has index 2, hence case2; a row put in before it would shift the number. Its
    // content must have outlived the refused export.
    EXPECT_EQ(dir.Read("case2/out.csv/inside"), "x");
}

}  // namespace
}  // namespace vendlore
