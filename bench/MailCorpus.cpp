// SPDX-License-Identifier: GPL-3.0-or-later

#include "MailCorpus.h"

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

namespace vendlore::bench {
namespace {

// Builds a mail corpus of an exact size by generating whole mails and filling the remainder with
// archive lines. MakeMailCorpus asks one MailWriter for mail after mail, keeps those that fit and
// adds up their receipt blocks. MailWriter picks text from the word tables and numbers through its
// Dice, and stamps each receipt from its GameClock. Both carry their state from mail to mail, so
// the bytes depend on the seed, the tables and the exact order of the draws. Changing any of these
// changes the corpus.
constexpr uint64_t kSeed = 0x56454E444C4F5245ULL;  // "VENDLORE"

// Random numbers whose distributions are computed here, so that the corpus does not depend
// on how a standard library implements <random>'s distributions. mt19937_64's output
// sequence itself is fixed by the C++ standard.
class Dice {
public:
    explicit Dice(uint64_t seed) : engine_(seed) {}

    // Uniform in [0, n), without modulo bias (rejection of the short top range). n > 0.
    uint64_t Below(uint64_t n) {
        // Unsigned wraparound makes 0 - n equal to 2^64 - n, which has the same remainder as 2^64.
        // For n = 100 the threshold is 16.
        const uint64_t threshold = (0 - n) % n;  // 2^64 mod n
        while (true) {
            const uint64_t r = engine_();
            // Values below the threshold are drawn again. For n = 100 that drops 0 to 15 and
            // leaves 2^64 - 16 values, a multiple of 100, so each remainder is equally likely. A
            // power of two has threshold 0 and never repeats a draw.
            if (r >= threshold) {
                return r % n;
            }
        }
    }

    // Uniform in [lo, hi].
    int64_t Between(int64_t lo, int64_t hi) {
        // Needs lo <= hi. The + 1 makes hi reachable: Between(2, 50) calls Below(49), which gives
        // 0 to 48, and so returns 2 to 50.
        return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1));
    }

    // True with probability percent / 100.
    bool Percent(unsigned percent) { return Below(100) < percent; }

    template <typename T, size_t N>
    const T& Pick(const std::array<T, N>& choices) {
        // Entries are drawn with equal weight, so listing a text twice doubles its chance. The
        // result refers into the table, which must outlive it; the tables here are namespace
        // constants.
        return choices[Below(N)];
    }

private:
    // Every draw advances this one engine, so an added, removed or reordered draw changes all text
    // generated after it.
    std::mt19937_64 engine_;
};

using Words = std::string_view;

// The space after a quality is part of the entry, because AppendItem joins its three parts with
// nothing between them.
constexpr std::array<Words, 14> kQualities = {
    "",       "",         "",         "",        "Fine ",  "Superior ",   "Masterwork ",
    "Rusty ", "Ancient ", "Blessed ", "Cursed ", "Große ", "Légendaire ", "Glänzende "};

// Some names hold commas or multi-byte characters, so item text is neither comma-free nor plain
// ASCII. The length is written out in each table: with fewer entries than it says, the array would
// still compile and end in empty views that Pick could return.
constexpr std::array<Words, 40> kBaseItems = {"Iron Sword",
                                              "Steel Longsword",
                                              "Oak Shortbow",
                                              "Yew Longbow",
                                              "Leather Boots",
                                              "Chainmail Hauberk",
                                              "Kettenhemd",
                                              "Drachenschuppe",
                                              "Épée",
                                              "Cotte de mailles",
                                              "Healing Potion",
                                              "Mana Potion",
                                              "Heiltrank",
                                              "Potion de soin",
                                              "Bundle of Arrows",
                                              "Iron Ore",
                                              "Copper Ingot",
                                              "Silk Cloth",
                                              "Wolf Pelt",
                                              "Dragon Scale",
                                              "Phoenix Feather",
                                              "Rune of Warding",
                                              "Scroll of Fire, Lesser",
                                              "Ring of Speed, +2",
                                              "Amulet of the Deep",
                                              "Tome of Knowledge",
                                              "Fishing Rod",
                                              "Map to Ödland",
                                              "Mithril Bar",
                                              "Ébène Plank",
                                              "Spider Silk",
                                              "Bread, Stale",
                                              "Cheese Wheel",
                                              "Fire Salts",
                                              "Frost Salts",
                                              "Soul Gem (Petty)",
                                              "Lockpick",
                                              "Wizard Hat",
                                              "Straßenkarte",
                                              "Œil de Lynx"};

constexpr std::array<Words, 12> kSuffixes = {"",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             " of the Bear",
                                             " of Fire",
                                             " of Haste, Major",
                                             " des Drachen",
                                             " (Enchanted)",
                                             " of Ælfheim"};

constexpr std::array<Words, 20> kNames = {"Alice",        "Bob",
                                          "Zoë",          "Björn",
                                          "Łukasz",       "Renée",
                                          "Xx_Slayer_xX", "Thorgrim Ironfoot",
                                          "Mai-Lin",      "Grimnir",
                                          "Seraphina",    "Dmitri",
                                          "Ørjan",        "Charlotte",
                                          "Kaito",        "Li Wei",
                                          "Ana-Sofía",    "Björk the Bold",
                                          "Quillon",      "Ysolde"};

// No place contains a comma, so the one AppendReceipt writes is the only comma in a location line.
constexpr std::array<Words, 14> kPlaces = {
    "Market Square",          "Harbor District", "Old Town Bazaar", "Guild Hall",
    "Kölner Markt",           "Place du Marché", "Eastgate",        "Silverpine Crossing",
    "The Drowned Rat Tavern", "Thieves' Den",    "Royal Exchange",  "Straße der Händler",
    "Northwatch Keep",        "Sunken Plaza"};

constexpr std::array<Words, 6> kStalls = {"Stall", "Booth", "Counter", "Stand", "Pier", "Kiosk"};

constexpr std::array<Words, 8> kSenders = {"Vendor Services", "Trading Post", "Guild Treasurer",
                                           "Market Warden",   "Postmaster",   "Händlergilde",
                                           "Auction House",   "Quartermaster"};

constexpr std::array<Words, 8> kSubjects = {
    "Your vendor has been busy", "Sales report", "Items sold", "Vendor activity",
    "Verkaufsbericht",           "Order filled", "Your stall", "Weekly vendor summary"};

constexpr std::array<Words, 6> kGreetings = {"Hello", "Greetings", "Dear",
                                             "Hail",  "Hallo",     "Bonjour"};

// Several lines start like receipt fields but lack the leading space that AppendReceipt gives
// those. No entry may begin with "From: ", since the benchmarks cut the corpus into mails at that
// text, and none may read as a receipt, since the parsed count is compared with the generated one.
constexpr std::array<Words, 22> kProse = {
    "We are pleased to inform you of the following activity at your vendor.",
    "The proceeds have been deposited in your bank.",
    "Please collect any returned goods at the nearest post office within 30 days.",
    "Remember that vendor fees are due at the end of each week.",
    "Thank you for trading with us!",
    "Market traffic was unusually high today; prices may fluctuate.",
    "Die Erlöse wurden Ihrem Konto gutgeschrieben.",
    "Les recettes ont été versées sur votre compte.",
    "A guard reported suspicious activity near your stall, but nothing was taken.",
    "Your stall's lease has been renewed automatically.",
    "Note: commission rates changed at the start of the season.",
    "The caravan from the east arrives tomorrow, bringing fresh stock.",
    "If you believe this message was sent in error, contact the Market Warden.",
    "Goods left unsold for 14 days are returned to your inventory.",
    "Mind the weather: the harbor stalls close during storms.",
    "Prices: see the notice board in the square for current averages.",
    "Sold out items are removed from your listing automatically.",
    "Your reputation with the Merchants' Guild has increased.",
    "Taxes: 5% of every sale goes to the city treasury.",
    "PS: the tavern keeper is looking for fresh fish, 12 gold each.",
    "Vendor Location: changes take effect after the next restart of the market.",
    "Everything is in order, nothing else to report."};

// Lines that end in " Details:" but do not begin a receipt: the parser must consider them and
// move on.
constexpr std::array<Words, 4> kNearMisses = {
    "Shipping Details:\n Your parcel will arrive at the post office in two days.\n",
    "Event Details:\n The spring fair opens next week in the Market Square.\n",
    "Account Details:\n Balance: 1,204 gold\n Bank: Royal Exchange\n",
    "See below for the usual Details:\n (none this time)\n"};

constexpr std::array<Words, 4> kSignOffs = {"Regards,", "Yours in commerce,",
                                            "Mit freundlichen Grüßen,", "Cordialement,"};

// Decimal with thousands separators: 12500 -> "12,500".
void AppendGrouped(std::string& out, uint64_t value) {
    // The largest uint64_t has 20 digits, so 24 places are enough.
    char digits[24];
    int n = 0;
    // Digits come out lowest first. The body runs once even for zero, which gives "0" rather than
    // no text.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int k = n - 1; k >= 0; --k) {
        out.push_back(digits[k]);
        // k is the number of digits still to be written. For 12500, the 2 is written at k = 3 and
        // gets a comma after it; the last digit, at k = 0, never does.
        if (k > 0 && k % 3 == 0) {
            out.push_back(',');
        }
    }
}

// Writes exactly `width` digits, filling from the right: 7 at width 2 gives "07". Higher digits
// that do not fit are dropped. The value must not be negative and the width must not exceed the
// buffer's 8.
void AppendPadded(std::string& out, int value, int width) {
    char digits[8];
    for (int k = width - 1; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<size_t>(width));
}

// A clock that moves forward through the calendar, by hand so nothing depends on time zones.
class GameClock {
public:
    // Takes a step of zero or more seconds and leaves second_ below 86400. From 23:30:00, which is
    // 84600, a step of 5400 gives 90000, so the day moves on and 3600 remains: 01:00:00. The loop
    // also handles steps longer than a day.
    void Advance(int64_t seconds) {
        second_ += seconds;
        while (second_ >= 86400) {
            second_ -= 86400;
            // The day is compared with the length of the month being left, so this must come
            // before month_ changes.
            if (++day_ > DaysInMonth()) {
                day_ = 1;
                if (++month_ > 12) {
                    month_ = 1;
                    ++year_;
                }
            }
        }
    }

    void Append(std::string& out) const {
        AppendPadded(out, year_, 4);
        out.push_back('-');
        AppendPadded(out, month_, 2);
        out.push_back('-');
        AppendPadded(out, day_, 2);
        out.push_back(' ');
        const int s = static_cast<int>(second_);
        AppendPadded(out, s / 3600, 2);
        out.push_back(':');
        // Whole minutes since midnight, less the full hours: 73077 seconds are 1217 minutes, which
        // leaves 17, and the time reads 20:17:57.
        AppendPadded(out, s / 60 % 60, 2);
        out.push_back(':');
        AppendPadded(out, s % 60, 2);
    }

private:
    // month_ must be 1 to 12, as it indexes the table. The Gregorian leap rule gives February 2024
    // 29 days.
    int DaysInMonth() const {
        constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year_ % 4 == 0 && year_ % 100 != 0) || year_ % 400 == 0;
        return kDays[month_ - 1] + (month_ == 2 && leap ? 1 : 0);
    }

    int year_ = 2024;
    int month_ = 1;
    int day_ = 2;
    int64_t second_ = 20 * 3600;
};

// Each draw is made in its own statement or behind a condition, never as one of two arguments of
// the same call. C++ leaves the order of arguments open, so two draws there could differ between
// compilers.
class MailWriter {
public:
    explicit MailWriter(uint64_t seed) : dice_(seed) {}

    // Appends one whole mail; returns how many receipt blocks it holds.
    size_t AppendMail(std::string& out) {
        // Drawn once and used in both the To line and the greeting, so the two agree. This draw
        // comes before the sender's, although the sender is written first.
        const Words owner = dice_.Pick(kNames);
        out += "From: ";
        out += dice_.Pick(kSenders);
        out += "\nTo: ";
        out += owner;
        out += "\nSubject: ";
        out += dice_.Pick(kSubjects);
        out += "\n\n";
        out += dice_.Pick(kGreetings);
        out += ' ';
        out += owner;
        out += ",\n";
        AppendProse(out, dice_.Between(0, 3));
        const size_t blocks = static_cast<size_t>(dice_.Between(1, 4));
        for (size_t k = 0; k < blocks; ++k) {
            // Near misses are not counted in `blocks`. The scans that count " Details:" line ends
            // therefore find more hits than there are receipts whenever one was written.
            if (dice_.Percent(3)) {
                out += dice_.Pick(kNearMisses);
            }
            AppendReceipt(out);
            AppendProse(out, dice_.Percent(40) ? dice_.Between(1, 2) : 0);
        }
        out += dice_.Pick(kSignOffs);
        out += '\n';
        out += dice_.Pick(kSenders);
        // The blank line ends the mail and puts the next mail's "From: " at the start of a line,
        // where the benchmarks look for it.
        out += "\n\n";
        return blocks;
    }

private:
    void AppendProse(std::string& out, int64_t lines) {
        for (int64_t k = 0; k < lines; ++k) {
            out += dice_.Pick(kProse);
            out += '\n';
        }
    }

    void AppendItem(std::string& out) {
        out += dice_.Pick(kQualities);
        out += dice_.Pick(kBaseItems);
        out += dice_.Pick(kSuffixes);
    }

    // Yields 2 to 50 in 70% of cases, 51 to 999 in 24% (80% of the other 30%) and 1000 to 250000
    // in the last 6%, where the number gets a thousands separator. It never yields 1.
    uint64_t Quantity() {
        if (dice_.Percent(70)) {
            return static_cast<uint64_t>(dice_.Between(2, 50));
        }
        if (dice_.Percent(80)) {
            return static_cast<uint64_t>(dice_.Between(51, 999));
        }
        return static_cast<uint64_t>(dice_.Between(1000, 250000));
    }

    // Roughly log-uniform from 1 to 9,999,999 gold.
    uint64_t Price() {
        static constexpr std::array<int64_t, 8> kPowers = {1,     10,     100,     1000,
                                                           10000, 100000, 1000000, 10000000};
        // Chooses the number of digits first, so prices of one to seven digits are equally common.
        // Magnitude 4 gives 10000 to 99999. The limit of 6 keeps magnitude + 1 inside the table.
        const size_t magnitude = static_cast<size_t>(dice_.Between(0, 6));
        return static_cast<uint64_t>(dice_.Between(kPowers[magnitude], kPowers[magnitude + 1] - 1));
    }

    // Writes a sale in 75% of cases and a filled buy order otherwise. Both have the same line
    // order and differ in the labels; quantity and commission are optional.
    void AppendReceipt(std::string& out) {
        const bool sold = dice_.Percent(75);
        out += sold ? "Your vendor has sold an item. Details:\n "
                    : "Your buy order has been filled. Details:\n ";
        AppendItem(out);
        if (dice_.Percent(45)) {
            out += " x";
            AppendGrouped(out, Quantity());
        }
        // Kept in a variable because the commission is worked out from the same price.
        const uint64_t price = Price();
        out += "\n Price: ";
        AppendGrouped(out, price);
        out += " gold\n";
        if (dice_.Percent(50)) {
            out += " Commission: ";
            // Integer division gives 5% rounded down, and the + 1 keeps it above zero: a price of
            // 12500 gives 626, a price of 1 gives 1.
            AppendGrouped(out, price / 20 + 1);
            out += " gold\n";
        }
        out += " Vendor Location: ";
        out += dice_.Pick(kPlaces);
        out += ", ";
        out += dice_.Pick(kStalls);
        out += ' ';
        AppendGrouped(out, static_cast<uint64_t>(dice_.Between(1, 60)));
        const Words first = dice_.Pick(kNames);
        Words second = dice_.Pick(kNames);
        // A repeated name is replaced rather than drawn again, so nobody trades with themselves
        // and the number of Pick calls stays fixed. `second` is a view of its own, so assigning to
        // it leaves kNames untouched.
        if (second == first) {
            second = "Anonymous Buyer";
        }
        // "Sold by" names the first person in a sale but the second in a filled order, where the
        // first is the one who placed it.
        out += sold ? "\n Sold by: " : "\n Placed by: ";
        out += first;
        out += sold ? "\n Bought by: " : "\n Sold by: ";
        out += second;
        out += sold ? "\n Date sold: " : "\n Date filled: ";
        // A step of at least one second gives each receipt a later time than the one before it,
        // across mails too.
        clock_.Advance(dice_.Between(1, 5400));
        clock_.Append(out);
        out += '\n';
    }

    Dice dice_;
    GameClock clock_;
};

// ASCII prose that pads the corpus to its exact size: whole lines, the last one cut short.
void AppendFiller(std::string& out, size_t bytes) {
    constexpr std::string_view kFiller =
        "-- This mail was archived by the game client and contains no further receipts. --\n";
    // Adds exactly `bytes` characters; with zero it adds nothing.
    while (bytes > 0) {
        const size_t take = bytes < kFiller.size() ? bytes : kFiller.size();
        out.append(kFiller.substr(0, take));
        bytes -= take;
    }
    // Overwrites the last character of a cut line instead of appending a line feed, which would
    // make the text one byte too long. The empty check comes first because back() needs at least
    // one character.
    if (!out.empty() && out.back() != '\n') {
        out.back() = '\n';
    }
}

}  // namespace

// A size too small for the first mail gives filler alone and a count of zero. Each call starts a
// new writer from the same seed, so a larger corpus begins with the same mails as a smaller one.
std::string MakeMailCorpus(size_t bytes, size_t* receiptBlocks) {
    std::string corpus;
    corpus.reserve(bytes);
    std::string mail;
    MailWriter writer(kSeed);
    size_t blocks = 0;
    while (true) {
        // AppendMail only appends, so without this the previous mail would be repeated in front of
        // the new one.
        mail.clear();
        const size_t mailBlocks = writer.AppendMail(mail);
        // The first mail that does not fit is dropped whole, with its blocks uncounted, and ends
        // the loop even if a shorter one might follow. Checking before appending keeps the corpus
        // within `bytes`, so the subtraction for the filler cannot wrap around.
        if (corpus.size() + mail.size() > bytes) {
            break;
        }
        corpus += mail;
        blocks += mailBlocks;
    }
    AppendFiller(corpus, bytes - corpus.size());
    if (receiptBlocks != nullptr) {
        *receiptBlocks = blocks;
    }
    return corpus;
}

}  // namespace vendlore::bench
