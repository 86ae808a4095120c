// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/appearance/SettingsSchema.h"
#include "core/json/JsonDepth.h"
#include "core/upload/Ledger.h"

namespace vendlore {
namespace {

// An object holding `head` and then a member nested so that the whole text is `depth` levels
// deep, the top-level object counted as one.
std::string NestedObject(const std::string& head, size_t depth) {
    // The object itself is one level, so depth 64 gives 63 arrays and depth 1 a plain null. The
    // depth must be at least 1, as 0 would wrap around in size_t.
    const size_t arrays = depth - 1;
    const std::string deep =
        arrays == 0 ? "null" : std::string(arrays, '[') + std::string(arrays, ']');
    // The head is pasted in as it stands, so it must be empty or end in its own comma.
    return "{" + head + "\"deep\":" + deep + "}";
}

TEST(JsonDepth, EveryReaderTakesSixtyFourLevelsAndRefusesMore) {
    // Each reader reports whether it took the text as a document; the head member shows it.
    const struct {
        const char* reader;
        std::string head;
        std::function<bool(const std::string&)> took;
    } readers[] = {
        {"ParseJson", R"("/a":1,)",
         [](const std::string& text) {
             const Result<nlohmann::json> parsed = ParseJson(text);
             if (!parsed) {
                 EXPECT_EQ(parsed.error().text, "nested deeper than 64 levels");
             }
             // The key is the literal text "/a", since at() with a string does not read it as a
             // JSON pointer. The && keeps at() from running on a refused text.
             return parsed && parsed->at("/a").get<int>() == 1;
         }},
        {"ReadLedger", R"("/a":1,)",
         [](const std::string& text) {
             // This reader hands back no error to check, so a refusal shows as a ledger without
             // the head entry. A text taken must yield that entry alone, which means the "deep"
             // member is left out whether it is null or an array.
             return ReadLedger(text) == Ledger{{"/a", 1}};
         }},
        {"DecodeSettingsSchema", R"("theme":"dark",)",
         [](const std::string& text) {
             SettingsSchema record;
             const Status error = DecodeSettingsSchema(text, record);
             // A Status is true when it holds an error, the reverse of the Result above. After a
             // refusal the record must still equal a default one.
             if (error) {
                 EXPECT_EQ(error->text, "nested deeper than 64 levels");
                 EXPECT_EQ(record, SettingsSchema{});
                 return false;
             }
             return record.ThemeName == "dark";
         }},
    };
    // 64 and 65 stand on either side of the limit, and 200,000 shows that far deeper text is also
    // refused in the ordinary way.
    const struct {
        size_t depth;
        bool taken;
    } depths[] = {{1, true}, {64, true}, {65, false}, {200'000, false}};
    for (const auto& reader : readers) {
        for (const auto& row : depths) {
            SCOPED_TRACE(std::string(reader.reader) + " at depth " + std::to_string(row.depth));
            EXPECT_EQ(reader.took(NestedObject(reader.head, row.depth)), row.taken);
        }
    }
}

// Blanks around the value are accepted, but empty input, an unclosed object, anything after the
// first value and a number with a leading zero are refused.
TEST(JsonDepth, ParseJsonTakesOneWholeValue) {
    const struct {
        const char* text;
        bool ok;
    } rows[] = {
        {R"( {"a":[1,{"b":null}]} )", true},
        {"[]", true},
        {"\"x\"", true},
        {"", false},
        {"{\"a\":1", false},
        {"{} {}", false},
        {"{\"a\":1}x", false},
        {"\xEF\xBB\xBF{}", true /* a byte order mark is skipped */},
        {"{\"a\":01}", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseJson(row.text).ok(), row.ok) << row.text;
    }
}

}  // namespace
}  // namespace vendlore
