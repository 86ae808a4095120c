// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/TextIds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vendlore {
namespace {

// Every text stays found by its id through the table's growth, and none is found that was
// never added.
TEST(TextIds, FindsEveryTextAddedThroughGrowth) {
    TextIds ids;
    std::vector<std::string> texts = {"", "Iron Sword", "Épée"};
    for (int k = 0; k < 5000; ++k) {
        texts.push_back("Buyer " + std::to_string(k));
    }
    for (size_t k = 0; k < texts.size(); ++k) {
        ASSERT_FALSE(ids.Find(texts[k], TextIds::Hash(texts[k])).has_value()) << texts[k];
        ids.Add(texts[k], TextIds::Hash(texts[k]), static_cast<int64_t>(k) + 1);
    }
    for (size_t k = 0; k < texts.size(); ++k) {
        EXPECT_EQ(ids.Find(texts[k], TextIds::Hash(texts[k])), static_cast<int64_t>(k) + 1)
            << texts[k];
    }
    const std::string absent = "Buyer 5000";
    EXPECT_FALSE(ids.Find(absent, TextIds::Hash(absent)).has_value());
    ids.Clear();
    EXPECT_FALSE(ids.Find("Iron Sword", TextIds::Hash("Iron Sword")).has_value());
}

// Texts whose hashes meet are told apart by their bytes, an empty one included.
TEST(TextIds, TellsApartTextsOfTheSameHash) {
    TextIds ids;
    const struct {
        const char* text;
        int64_t id;
    } rows[] = {{"a", 1}, {"b", 2}, {"", 3}, {"ab", 4}};
    for (const auto& row : rows) {
        ids.Add(row.text, 42, row.id);
    }
    for (const auto& row : rows) {
        EXPECT_EQ(ids.Find(row.text, 42), row.id) << row.text;
    }
    EXPECT_FALSE(ids.Find("c", 42).has_value());
}

// Each text keeps the number it got when first met, 1 for the first; an empty one is a text.
TEST(TextNumbers, NumbersEachTextOnceInTheOrderMet) {
    TextNumbers numbers;
    const struct {
        const char* text;
        uint32_t number;
    } met[] = {{"Iron Sword", 1}, {"Björk", 2}, {"Iron Sword", 1}, {"", 3}, {"iron sword", 4},
               {"Björk", 2},      {"", 3}};
    for (const auto& m : met) {
        EXPECT_EQ(numbers.Of(m.text), m.number) << m.text;
    }
}

// Threads numbering in lanes of their own give numbers no other lane gives: a text keeps its
// lane's number, and two lanes meeting the same texts never share one.
TEST(TextNumbers, LanesGiveNumbersOfTheirOwn) {
    constexpr uint32_t kLanes = 3;
    std::vector<TextNumbers> lanes;
    for (uint32_t k = 0; k < kLanes; ++k) {
        lanes.emplace_back(k + 1, kLanes);
    }
    std::map<uint32_t, std::pair<uint32_t, std::string>> given;  // number: lane and text
    for (int round = 0; round < 2; ++round) {
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            for (const char* text : {"Iron Sword", "Björk", "", "Dock"}) {
                const uint32_t number = lanes[lane].Of(text);
                EXPECT_EQ(number % kLanes, (lane + 1) % kLanes) << text;
                const auto [at, fresh] = given.try_emplace(number, lane, text);
                EXPECT_TRUE(at->second == std::make_pair(lane, std::string(text)))
                    << number << " given to " << at->second.second << " in lane "
                    << at->second.first << " and to " << text << " in lane " << lane;
                EXPECT_EQ(fresh, round == 0) << text;
            }
        }
    }
    EXPECT_EQ(given.size(), 4 * kLanes);
}

}  // namespace
}  // namespace vendlore
