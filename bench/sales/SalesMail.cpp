// SPDX-License-Identifier: GPL-3.0-or-later

#include "SalesMail.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

namespace vendlore::bench {
namespace {

// Generates vendor receipts from one seeded random stream and writes them out file by file. Each
// receipt draws its kind, item, quantity, buyer, day and price in turn from that stream, so
// adding, removing or moving a draw changes all the receipts after it. A file's text is built in
// memory first, and the first file that fails ends the run with the earlier ones left in place.
constexpr std::array<std::string_view, 16> kGoods{
    "Rope",       "Lantern",        "Iron Ingot",   "Copper Ore", "Fine Leather", "Oak Plank",
    "Glass Vial", "Healing Potion", "Bread",        "Wool Cloth", "Silver Ring",  "Fishing Pole",
    "Arrow",      "Candle",         "Spell Scroll", "Anvil"};
// The trailing space belongs to the kind, so the empty one gives a plain "Rope". 8 kinds and 16
// goods make 128 item names.
constexpr std::array<std::string_view, 8> kKinds{"",        "Masterwork ", "Fine ",  "Old ",
                                                 "Sturdy ", "Enchanted ",  "Rough ", "Blue "};
constexpr std::array<std::string_view, 6> kPlaces{"Ardoris",   "Brittany",  "Owl's Head",
                                                  "Jaanaford", "Kingsport", "Resolute"};

}  // namespace

int64_t WriteSalesMail(const std::string& folder, int files, int receiptsPerFile, QDate lastDay) {
    std::error_code error;
    // With the error code this does not throw; a folder that could not be made shows up as a
    // failed fopen below.
    std::filesystem::create_directories(folder, error);
    std::mt19937_64 random(20240506);
    // Both bounds are included: between(0, 3) takes the remainder by 4 and gives 0 to 3.
    const auto between = [&](int64_t low, int64_t high) {
        return low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1));
    };
    // 365 days counting both ends: 2023-12-31 goes back to 2023-01-01.
    const QDate firstDay = lastDay.addDays(-364);
    int64_t written = 0;
    for (int file = 0; file < files; ++file) {
        std::string mail;
        for (int k = 0; k < receiptsPerFile; ++k) {
            // Three receipts in four are sales on average.
            const bool sold = between(0, 3) != 0;
            const int64_t quantity = between(1, 40);
            const std::string item = std::string(kKinds[between(0, kKinds.size() - 1)]) +
                                     std::string(kGoods[between(0, kGoods.size() - 1)]);
            const std::string player = "Player" + std::to_string(between(1, 400));
            const QDate day = firstDay.addDays(between(0, 364));
            // About one date in 201 is unreadable. Starting at 10 keeps hours (10 to 23), minutes
            // and seconds (10 to 59) at two digits without padding.
            const std::string date =
                between(0, 200) == 0
                    ? "yesterday at noon"  // unreadable: the time becomes approximate
                    : day.toString(Qt::ISODate).toStdString() + " " +
                          std::to_string(10 + between(0, 13)) + ":" +
                          std::to_string(10 + between(0, 49)) + ":" +
                          std::to_string(10 + between(0, 49));
            // The price is the total for the stack: 7 items at 120 each read 840 gold.
            mail += "Vendor receipt Details:\n " + item + " x" + std::to_string(quantity) +
                    "\n Price: " + std::to_string(quantity * between(5, 400)) +
                    " gold\n Vendor Location: " + std::string(kPlaces[between(0, 5)]) + "\n " +
                    (sold ? "Sold" : "Placed") + " by: Merchant\n Bought by: " + player +
                    "\n Date: " + date + "\n\n";
            ++written;
        }
        const std::string path = folder + "/mail" + std::to_string(file) + ".txt";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            return -1;
        }
        const bool ok = std::fwrite(mail.data(), 1, mail.size(), out) == mail.size();
        // fclose comes first in the test so that the file is closed after a short write too.
        if (std::fclose(out) != 0 || !ok) {
            return -1;
        }
    }
    return written;
}

}  // namespace vendlore::bench
