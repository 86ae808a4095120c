// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gui_support/QtPrinters.h"
#include "platform/preferences/Preferences.h"
#include "support/TempDir.h"
#include "ui/sales/SalesChoices.h"

namespace vendlore {
namespace {

// What a preferences file holds is read back as a period; what the client does not know reads
// as everything, and a range keeps its days only where they can be read.
TEST(SalesChoices, PeriodIsReadFromWhatTheStoreHolds) {
    const struct {
        const char* name;
        nlohmann::json stored;
        ChosenPeriod period;
    } rows[] = {
        {"nothing stored", nlohmann::json::object(), {}},
        {"last 7 days", {{"SalesPeriod", "last7days"}}, {Period::Last7Days}},
        {"this year", {{"SalesPeriod", "thisYear"}}, {Period::ThisYear}},
        {"a name of no period", {{"SalesPeriod", "fortnight"}}, {}},
        {"not a text", {{"SalesPeriod", 7}}, {}},
        {"a range",
         {{"SalesPeriod", "range"}, {"SalesFrom", "2024-05-01"}, {"SalesTo", "2024-05-31"}},
         {Period::Range, QDate(2024, 5, 1), QDate(2024, 5, 31)}},
        {"a range with a damaged day",
         {{"SalesPeriod", "range"}, {"SalesFrom", "2024-13-01"}, {"SalesTo", "2024-05-31"}},
         {Period::Range, QDate(), QDate(2024, 5, 31)}},
        {"days without a range", {{"SalesFrom", "2024-05-01"}, {"SalesTo", "2024-05-31"}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir home{"vendlore-choices"};
        home.Write("preferences.json", row.stored.dump());
        const Preferences preferences(
            PreferencesFile{QString::fromStdString(home.Path("preferences.json"))});
        const ChosenPeriod read = LoadPeriod(preferences);
        EXPECT_EQ(read.period, row.period.period);
        EXPECT_EQ(read.from, row.period.from);
        EXPECT_EQ(read.to, row.period.to);
    }
}

// Saving writes each period by name; a range's days go with a range only.
TEST(SalesChoices, PeriodIsWrittenByNameWithARangesDays) {
    test::TempDir home{"vendlore-choices"};
    const std::string path = home.Path("preferences.json");
    Preferences preferences(PreferencesFile{QString::fromStdString(path)});
    ASSERT_FALSE(SavePeriod(preferences, {Period::Range, QDate(2024, 5, 1), QDate(2024, 5, 31)}));
    EXPECT_EQ(
        nlohmann::json::parse(home.Read("preferences.json")),
        nlohmann::json(
            {{"SalesPeriod", "range"}, {"SalesFrom", "2024-05-01"}, {"SalesTo", "2024-05-31"}}));
    ASSERT_FALSE(
        SavePeriod(preferences, {Period::Last90Days, QDate(2024, 5, 1), QDate(2024, 5, 31)}));
    EXPECT_EQ(nlohmann::json::parse(home.Read("preferences.json")),
              nlohmann::json({{"SalesPeriod", "last90days"}}));
}

}  // namespace
}  // namespace vendlore
