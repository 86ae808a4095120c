// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/appearance/SettingsSchema.h"
#include "support/SettingsSchemaPrint.h"

namespace vendlore {
namespace {

// Every field away from its default, so that "unchanged" is visible.
SettingsSchema Before() {
    // The values go in by position, so this line depends on the order of the record's members.
    return {"light", 1.8f, "green", "provider", "config", true};
}

// Lets a row state only how its result differs from Before(). The parameter is a plain function
// pointer, so only lambdas without captures can be passed.
SettingsSchema With(void (*change)(SettingsSchema&)) {
    SettingsSchema record = Before();
    change(record);
    return record;
}

// Compares the stored bytes, because == calls 0 and -0 equal and would hide a lost sign.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each row decodes over a filled record and checks the record as well as the error. A member of
// the wrong type costs only that member, and the others are still stored. Text with a syntax error
// stores nothing, not even the good members before the error.
TEST(SettingsSchema, DecodesMembersIntoTheRecord) {
    struct Row {
        const char* name;
        std::string_view json;
        SettingsSchema expected;
        const char* error;  // a part of the error text; nullptr for none
    };
    // In the long s row the bytes C5 BF are U+017F in UTF-8. That literal is split after them
    // because a hex escape takes in every hex digit that follows, and the "ca" of "cale" would be
    // read as part of it.
    const Row rows[] = {
        {"all six",
         R"({"theme":"dark","scale":1.3,"primary_color":"red","cloud_name":"n",)"
         R"("cloud_config":"c","no_animations":false})",
         {"dark", 1.3f, "red", "n", "c", false},
         nullptr},
        {"keys in any case", R"({"Theme":"dark","SCALE":0.5,"Primary_Color":"red"})",
         With([](SettingsSchema& r) {
             r.ThemeName = "dark";
             r.Scale = 0.5f;
             r.PrimaryColor = "red";
         }),
         nullptr},
        {"long s folds to s",
         "{\"\xC5\xBF"
         "cale\":1}",
         With([](SettingsSchema& r) { r.Scale = 1; }), nullptr},
        {"null keeps the field", R"({"theme":null,"scale":null,"no_animations":null})", Before(),
         nullptr},
        {"unknown keys and nested look-alikes are skipped",
         R"({"extra":1,"x":{"theme":"dark"},"y":[{"scale":2}],"primary_color":"gray"})",
         With([](SettingsSchema& r) { r.PrimaryColor = "gray"; }), nullptr},
        {"the later of two members wins, in file order", R"({"theme":"dark","Theme":"x"})",
         With([](SettingsSchema& r) { r.ThemeName = "x"; }), nullptr},
        {"an integer scale", R"({"scale":2})", With([](SettingsSchema& r) { r.Scale = 2; }),
         nullptr},
        {"a tiny scale rounds to zero", R"({"scale":1e-60})",
         With([](SettingsSchema& r) { r.Scale = 0; }), nullptr},
        {"only the first value is read", R"({"theme":"dark"} {"theme":"light"} garbage)",
         With([](SettingsSchema& r) { r.ThemeName = "dark"; }), nullptr},
        {"top-level null changes nothing", "null", Before(), nullptr},
        {"scale as a string: the rest is still taken",
         R"({"theme":"dark","scale":"1.3","primary_color":"purple"})", With([](SettingsSchema& r) {
             // The bad scale stands between these two members: theme comes before it and
             // primary_color after it. Both are stored, while Scale keeps the 1.8 from Before().
             r.ThemeName = "dark";
             r.PrimaryColor = "purple";
         }),
         "\"scale\": expected a 32-bit float, found string"},
        {"the first wrong type is reported",
         R"({"Theme":1,"no_animations":"yes","cloud_name":"z"})",
         With([](SettingsSchema& r) { r.CloudName = "z"; }), "\"Theme\": expected a string"},
        {"a boolean as an object", R"({"no_animations":{}})", Before(), "found object"},
        {"a scale beyond 32 bits", R"({"scale":1e39,"theme":"dark"})",
         With([](SettingsSchema& r) { r.ThemeName = "dark"; }), "1e39"},
        {"empty", "", Before(), "EOF"},
        {"white space only", " \r\n\t ", Before(), "EOF"},
        {"cut short", R"({"theme":"dark","scale":1.3)", Before(), "parse error"},
        {"syntax error after good members", R"({"theme":"dark",})", Before(), "parse error"},
        {"not an object", R"(["theme","dark"])", Before(), "expected an object, found array"},
        {"a bare string", R"("dark")", Before(), "expected an object, found string"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Decoding overwrites only what the text names, so a record shared between rows would
        // carry values from one row into the next.
        SettingsSchema record = Before();
        const Status error = DecodeSettingsSchema(row.json, record);
        EXPECT_EQ(record, row.expected);
        // Float equality would accept -0 for 0. The bits make 1e-60 come out as exactly +0.
        EXPECT_TRUE(SameBits(record.Scale, row.expected.Scale)) << record.Scale;
        // A Status converts to true when it holds an error, so success is the false case here and
        // in the tests below.
        if (row.error == nullptr) {
            EXPECT_FALSE(error) << error->text;
        } else {
            // Must stop here if there is no error, since the next line reads the text through it.
            ASSERT_TRUE(error);
            // Looks for a part only, so the wording around it may change without breaking the row.
            EXPECT_NE(error->text.find(row.error), std::string::npos) << error->text;
        }
    }
}

// The table above only searches for "EOF" within the text; here the whole text must be equal to
// it.
TEST(SettingsSchema, EmptyInputReportsExactlyEof) {
    SettingsSchema record;
    const Status error = DecodeSettingsSchema("\n", record);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, "EOF");
}

TEST(SettingsSchema, EncodesSixMembersCompactlyInFileOrder) {
    // A record left at its defaults still writes all its members, with empty strings and zero
    // included, and no white space between them.
    EXPECT_EQ(*EncodeSettingsSchema(SettingsSchema{}),
              R"({"theme":"","scale":0,"primary_color":"","cloud_name":"","cloud_config":"",)"
              R"("no_animations":false})");
    // The quotes, the line feed and the backslash each need an escape in JSON, so this record
    // covers escaping as well as member order.
    const SettingsSchema record{"dark", 1.3f, "red", "say \"hi\"\n", "a\\b", true};
    EXPECT_EQ(*EncodeSettingsSchema(record),
              R"({"theme":"dark","scale":1.3,"primary_color":"red","cloud_name":"say \"hi\"\n",)"
              R"("cloud_config":"a\\b","no_animations":true})");

    // Starts from the defaults rather than from a copy of the record, so every value compared
    // below has to come out of the encoded text.
    SettingsSchema decoded;
    EXPECT_FALSE(DecodeSettingsSchema(*EncodeSettingsSchema(record), decoded));
    EXPECT_EQ(decoded, record);

    // JSON has no way to write NaN, so encoding must fail with an error instead of giving text
    // that cannot be read back.
    const SettingsSchema broken{"dark", std::numeric_limits<float>::quiet_NaN(), "", "", "", false};
    const Result<std::string> failed = EncodeSettingsSchema(broken);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().text.find("NaN"), std::string::npos);
}

// The rows pin where the notation changes: 0.000001 and 1e20 are written out in full, while
// 9.99e-7 and 1e21 get an exponent. The exponent carries its sign and no leading zero, as in
// "1e-7" and "1e+21". Negative zero keeps its sign, since "0" would read back with other bits.
TEST(SettingsSchema, ScaleIsTheShortestDecimalThatReadsBack) {
    const struct {
        float value;
        const char* text;
    } rows[] = {
        {0.5f, "0.5"},
        {0.8f, "0.8"},
        {1.0f, "1"},
        {1.3f, "1.3"},
        {1.8f, "1.8"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {-2.25f, "-2.25"},
        {0.000001f, "0.000001"},  // 1e-6 itself is still fixed
        {0.0000025f, "0.0000025"},
        {9.99e-7f, "9.99e-7"},
        {1e-7f, "1e-7"},
        {1e-20f, "1e-20"},
        {123456789.0f, "123456790"},  // shortest digits padded, not the exact binary value
        {1e20f, "100000000000000000000"},
        {1e21f, "1e+21"},
        {-3.5e25f, "-3.5e+25"},
    };
    for (const auto& row : rows) {
        const Result<std::string> text = FormatScale(row.value);
        ASSERT_TRUE(text.ok()) << row.text;
        EXPECT_EQ(*text, row.text);
    }
    // Infinity has no decimal form, so the result is an error rather than a text.
    EXPECT_FALSE(FormatScale(std::numeric_limits<float>::infinity()).ok());

    // Any float reads back bit for bit.
    std::mt19937 random(7);
    // The fixed seed gives the same sequence on every run, so a failure can be repeated. Each
    // number supplies all 32 bits of a float, which reaches negative and subnormal values as well
    // as ordinary ones.
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t bits = random();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // Patterns whose eight exponent bits are all ones are infinities or NaN and have no text
        // to test. That is 1 in 256, or about 780 of the 200000.
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = *FormatScale(value);
        float back = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), back);
        // Prints the bit pattern as well, because it identifies the failing value exactly even
        // when the text is wrong.
        ASSERT_TRUE(parsed.ec == std::errc() && SameBits(back, value)) << bits << " " << text;
    }
}

}  // namespace
}  // namespace vendlore
