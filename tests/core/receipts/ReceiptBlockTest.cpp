// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <array>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/receipts/ReceiptBlock.h"
#include "core/receipts/ReceiptParser.h"

namespace vendlore {
namespace {

// The engine's own reading of a text: every match with all its groups, found the plain way.
std::vector<ReceiptGroups> EngineMatches(std::string_view text) {
    RE2::Options options;
    // Latin-1 makes one byte one character, so bytes such as \xff that are not valid UTF-8 can
    // still match, and offsets stay byte offsets.
    options.set_encoding(RE2::Options::EncodingLatin1);
    const std::string_view patternText = ReceiptPatternText();
    const RE2 pattern(re2::StringPiece(patternText.data(), patternText.size()), options);
    std::vector<ReceiptGroups> matches;
    // Index 0 takes the whole match and 1 to 10 the capture groups. The copy loop runs over
    // groups.size(), which therefore may not exceed 11.
    std::array<re2::StringPiece, 11> pieces;
    const re2::StringPiece whole(text.data(), text.size());
    size_t at = 0;
    // Position text.size() is still tried, hence <=. The next search starts where the last match
    // ended, so the loop relies on a match taking up at least one byte.
    while (at <= text.size() &&
           pattern.Match(whole, at, text.size(), RE2::UNANCHORED, pieces.data(), 11)) {
        ReceiptGroups groups;
        for (size_t k = 0; k < groups.size(); ++k) {
            // These views point into the caller's text, which must outlive the returned groups. A
            // group that took no part in the match has a null pointer and size 0.
            groups[k] = std::string_view(pieces[k].data(), pieces[k].size());
        }
        matches.push_back(groups);
        at = static_cast<size_t>(pieces[0].data() - text.data()) + pieces[0].size();
    }
    return matches;
}

// Builds mails from receipt blocks whose lines are bent in the ways that change a reading:
// white space before the x, a quantity on a line of its own, repeated separators, missing or
// doubled lines, stray carriage returns and invalid bytes.
class BlockMutator {
public:
    // The sequence of mt19937_64 for a seed is fixed by the C++ standard, so a failing mail comes
    // back on the next run.
    explicit BlockMutator(uint64_t seed) : random_(seed) {}

    // The opening is empty or ends in a line feed, so the first block starts a line. The "" ending
    // glues the next Details line onto the date line before it, and "\r\n" leaves a carriage
    // return at the end of the date line.
    std::string Mail() {
        std::string mail = Pick({"", "Hello\n", " Details:\n", "x\n"});
        const int blocks = 1 + Below(3);
        for (int k = 0; k < blocks; ++k) {
            mail += Block();
            mail += Pick({"\n", "\n\n", "", "\nbye\n", "\r\n"});
        }
        return mail;
    }

private:
    std::string Block() {
        // Items of a braced list are evaluated left to right, which keeps the order of draws
        // fixed. Repeating an option raises its weight: two of the five commission choices are
        // empty, so that line is absent in about 40 percent of blocks.
        std::vector<std::string> lines = {
            Pick({"Sold Details:", " Details:", "a Details: Details:"}),
            Pick({" Rope x3", " Rope", " Rope\tx3", " Rope\rx1,0", " Rope x3 x4", "  x7", " x7",
                  " ", " Rope x", " Rope x,", " Rope x3 ", " R\xffpe \xe9x2"}),
            Pick({" Price: 1,200 gold", " Price:  gold", " Price: 5 gold gold", " Price: gold",
                  "  Price: 1 gold", " Price: -4 gold"}),
            Pick({" Commission: 3 gold", "", "", " Commission:", "  Commission: 1"}),
            Pick({" Vendor Location: Dock", " Vendor Location: ", " Vendor Location: a by: b",
                  " Vendor Location: Stall\r9"}),
            Pick({" Sold by: Ann", " Placed by: Ann", " by: Ann", "  Sold by: Ann",
                  " Sold by: Ann by: Bo", " sold by: x", " Sold by:Ann"}),
            Pick({" Bought by: Ben", " by:  by: ", " X by: ", "Bought by: Ben"}),
            Pick({" Date: 2024", " Date sold: 20:17:57", " Date: a: b", " Date:", " Date : x",
                  "Date: 1", " Dates: ok: "}),
        };
        if (Below(5) == 0) {
            // Index 2 is right behind the item line, so " Rope" followed by "x3" puts a line feed
            // where a space usually stands before the x.
            lines.insert(lines.begin() + 2, Pick({"x3", "x1,2", "x", "x3 "}));
        }
        if (Below(7) == 0) {
            // Picks an index from 1 to size - 1, so the Details line stays: with 8 entries that is
            // 1 to 7. The entry may be the empty commission line, and then the block does not
            // change.
            lines.erase(lines.begin() + 1 + Below(static_cast<int>(lines.size()) - 1));
        }
        std::string block;
        for (const std::string& line : lines) {
            if (line.empty()) {
                continue;  // an absent commission line
            }
            block += block.empty() ? line : "\n" + line;
        }
        return block;
    }

    // Yields 0 to n - 1; n must be above zero, as a remainder by zero is undefined. A plain
    // remainder gives the same result with each standard library, which
    // std::uniform_int_distribution does not promise.
    int Below(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }

    std::string Pick(std::initializer_list<const char*> options) {
        return *(options.begin() + Below(static_cast<int>(options.size())));
    }

    std::mt19937_64 random_;
};

TEST(ReceiptBlock, ReadsEveryMatchExactlyAsTheEngineDoes) {
    BlockMutator mutator(20261216);
    size_t matched = 0;
    size_t quantityOnNextLine = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string mail = mutator.Mail();
        const std::vector<ReceiptGroups> expected = EngineMatches(mail);
        const ParsedMail parsed = ParseReceipts(mail);
        const std::span<const Receipt> receipts = parsed.csvSlice();
        ASSERT_EQ(receipts.size(), expected.size()) << testing::PrintToString(mail);
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(receipts[k].Raw, expected[k][0]) << testing::PrintToString(mail);
            // The splitter sees just the matched text, without the mail around it, and must still
            // find the same groups.
            const std::optional<ReceiptGroups> split = SplitReceiptBlock(expected[k][0]);
            ASSERT_TRUE(split.has_value()) << testing::PrintToString(expected[k][0]);
            for (size_t g = 0; g < expected[k].size(); ++g) {
                ASSERT_EQ((*split)[g], expected[k][g])
                    << "group " << g << " of " << testing::PrintToString(expected[k][0]);
            }
            ++matched;
            quantityOnNextLine +=
                expected[k][2].data() > expected[k][1].data() + expected[k][1].size() + 1;
        }
    }
    // The generator must reach the interesting readings, or the comparison proves little.
    EXPECT_GT(matched, 2000u);
    EXPECT_GT(quantityOnNextLine, 20u);
}

// Bends a text byte by byte: inserts pieces of the pattern's lines, white space, line feeds
// and invalid bytes, deletes and overwrites bytes.
std::string Bend(std::string text, std::mt19937_64& random) {
    static constexpr std::string_view kPieces[] = {"\n",
                                                   " ",
                                                   "x",
                                                   "1",
                                                   ",",
                                                   ": ",
                                                   " by: ",
                                                   " gold",
                                                   "\r",
                                                   "\t",
                                                   "\f",
                                                   " Details:\n",
                                                   " Price: ",
                                                   " Commission:",
                                                   " Vendor Location: ",
                                                   " Date",
                                                   "\xff",
                                                   "\n x2",
                                                   "x3\n"};
    const int edits = 1 + static_cast<int>(random() % 4);
    // An emptied text ends the edits early, since random() % 0 would be undefined.
    for (int k = 0; k < edits && !text.empty(); ++k) {
        const size_t at = random() % text.size();
        switch (random() % 3) {
            case 0: text.insert(at, kPieces[random() % std::size(kPieces)]); break;
            // erase cuts the count off at the end of the text, so asking for 3 bytes at the last
            // position removes one.
            case 1: text.erase(at, 1 + random() % 3); break;
            // Writes just the first byte of a piece, so the length stays the same. 8 of the 19
            // pieces begin with a space, which makes a space the likeliest overwrite.
            default: text[at] = kPieces[random() % std::size(kPieces)][0];
        }
    }
    return text;
}

// The engine's match anchored at `start`, with its groups; nothing when it does not match.
std::optional<ReceiptGroups> EngineMatchAt(std::string_view text, size_t start) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    const std::string_view patternText = ReceiptPatternText();
    // Being static, the pattern is compiled on the first call and reused for the many line starts
    // that follow.
    static const RE2 pattern(re2::StringPiece(patternText.data(), patternText.size()), options);
    std::array<re2::StringPiece, 11> pieces;
    // ANCHOR_START fixes the beginning of the match at start and leaves its end free. Passing the
    // full text with an offset keeps the pieces' pointers inside text.
    if (!pattern.Match(re2::StringPiece(text.data(), text.size()), start, text.size(),
                       RE2::ANCHOR_START, pieces.data(), 11)) {
        return std::nullopt;
    }
    ReceiptGroups groups;
    for (size_t k = 0; k < groups.size(); ++k) {
        groups[k] = std::string_view(pieces[k].data(), pieces[k].size());
    }
    return groups;
}

// At every line start of bent mails, the hand-written matcher must agree with the engine on
// whether the pattern matches there, where the match ends and every group.
TEST(ReceiptBlock, MatchesAtEveryLineStartExactlyAsTheEngineDoes) {
    BlockMutator mutator(7);
    std::mt19937_64 random(11);
    size_t matched = 0;
    size_t refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string mail = Bend(mutator.Mail(), random);
        // The end of the mail counts as a line start too. For "ab\n", of size 3, the starts are 0
        // and 3, the second with nothing left to read; find then returns npos and start becomes 4,
        // which ends the loop.
        for (size_t start = 0; start <= mail.size();) {
            const std::optional<ReceiptGroups> expected = EngineMatchAt(mail, start);
            const std::optional<ReceiptGroups> actual =
                MatchReceiptBlock(std::string_view(mail).substr(start));
            ASSERT_EQ(actual.has_value(), expected.has_value())
                << "at " << start << " of " << testing::PrintToString(mail);
            if (expected) {
                for (size_t g = 0; g < expected->size(); ++g) {
                    // gtest compares const char* by address, so equal words at different places
                    // fail. For a group that took no part in the match, the matcher must give a
                    // null pointer as the engine does.
                    ASSERT_EQ((*actual)[g].data(), (*expected)[g].data())
                        << "group " << g << " at " << start << " of "
                        << testing::PrintToString(mail);
                    ASSERT_EQ((*actual)[g], (*expected)[g])
                        << "group " << g << " at " << start << " of "
                        << testing::PrintToString(mail);
                }
            }
            ++(expected ? matched : refused);
            const size_t newline = mail.find('\n', start);
            start = newline == std::string::npos ? mail.size() + 1 : newline + 1;
        }
    }
    EXPECT_GT(matched, 2000u);
    EXPECT_GT(refused, 20000u);
}

// Receipts read from the blocks they stand in, or as they are found, are the receipts the
// parser copies out.
TEST(ReceiptBlock, ViewsHoldWhatTheParserCopies) {
    BlockMutator mutator(3);
    std::mt19937_64 random(5);
    for (int round = 0; round < 3000; ++round) {
        const std::string mail = round % 2 == 0 ? mutator.Mail() : Bend(mutator.Mail(), random);
        const ParsedMail parsed = ParseReceipts(mail);
        const std::span<const Receipt> copies = parsed.csvSlice();
        const MailReceipts views = FindReceipts(mail);
        std::vector<ReceiptView> found;
        ForEachReceipt(mail, [&](const ReceiptView& r) { found.push_back(r); });
        ASSERT_EQ(views.size(), copies.size()) << testing::PrintToString(mail);
        ASSERT_EQ(found.size(), copies.size()) << testing::PrintToString(mail);
        for (size_t k = 0; k < copies.size(); ++k) {
            for (const ReceiptView& r : {views[k], found[k]}) {
                const Receipt& c = copies[k];
                // Receipt keeps its number as text in Index while the view holds an integer, so
                // Number is converted before the comparison.
                EXPECT_EQ(
                    std::make_tuple(r.Item, r.Quantity, r.Price, r.OrderType, r.Buyer, r.Seller,
                                    r.Location, r.Date, std::to_string(r.Number), r.Raw),
                    std::make_tuple(std::string_view(c.Item), c.Quantity, c.Price,
                                    std::string_view(c.OrderType), std::string_view(c.Buyer),
                                    std::string_view(c.Seller), std::string_view(c.Location),
                                    std::string_view(c.Date), c.Index, std::string_view(c.Raw)))
                    << testing::PrintToString(mail);
            }
        }
    }
}

TEST(ReceiptBlock, RefusesTextWithoutThePatternsShape) {
    // The last text has a proper Details, item and price line but stops before the location, so a
    // correct beginning alone must not be accepted.
    for (const std::string_view text :
         {"", " Details:", "a\nb\nc", " Details:\n Rope\n Price: 1 gold"}) {
        EXPECT_FALSE(SplitReceiptBlock(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace vendlore
