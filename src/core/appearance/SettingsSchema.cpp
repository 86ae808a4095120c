// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/appearance/SettingsSchema.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>
#include <vector>

#include "core/json/JsonDepth.h"
#include "core/json/JsonString.h"

namespace vendlore {
namespace {

using Json = nlohmann::json;

// Converts the settings record to and from JSON text. Decoding takes two steps: TopLevelReader
// collects the top-level members from the parser's events, then TakeMember matches each to a field
// and a Take function checks its kind and stores it. The record is touched only after the whole
// value has parsed, so broken text cannot leave it half changed. Encoding builds the text
// directly, with FormatScale writing the one number; whole scales come out without a decimal
// point, so TakeFloat accepts integers as well.
enum class Kind { Null, Boolean, Integer, Unsigned, Float, String, Object, Array };

std::string_view KindName(Kind kind) {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Boolean: return "boolean";
        case Kind::Integer:
        case Kind::Unsigned:
        case Kind::Float: return "number";
        case Kind::String: return "string";
        case Kind::Object: return "object";
        case Kind::Array: return "array";
    }
    return "value";
}

// One member of the top-level object, as much of it as decoding needs.
struct Member {
    std::string key{};
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    std::string text{};  // a string's value, or a float's literal as written
};

// Receives the parser's events for the first JSON value and keeps the top-level members in
// file order, so later members win like they would when decoded one by one.
class TopLevelReader {
public:
    bool null() { return Value({.kind = Kind::Null}); }
    bool boolean(bool value) { return Value({.kind = Kind::Boolean, .boolean = value}); }
    // The parser reports negative whole numbers here and the others through number_unsigned; those
    // too large for 64 bits arrive in number_float.
    bool number_integer(std::int64_t value) {
        return Value({.kind = Kind::Integer, .integer = value});
    }
    bool number_unsigned(std::uint64_t value) {
        return Value({.kind = Kind::Unsigned, .unsignedInteger = value});
    }
    bool number_float(double /*rounded*/, const std::string& literal) {
        // The literal, not the double: rounding twice could miss the nearest float.
        return Value({.kind = Kind::Float, .text = literal});
    }
    bool string(std::string& value) { return Value({.kind = Kind::String, .text = value}); }
    bool binary(Json::binary_t& /*value*/) { return true; }  // JSON text has none
    bool start_object(std::size_t /*elements*/) {
        // Recorded before Enter raises the depth, so the container counts as a value of its
        // parent: the outermost one sets top_, one directly inside an object becomes its member.
        Value({.kind = Kind::Object});
        return Enter();
    }
    bool end_object() {
        --depth_;
        return true;
    }
    bool start_array(std::size_t /*elements*/) {
        Value({.kind = Kind::Array});
        return Enter();
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool key(std::string& key) {
        if (depth_ == 1) {
            key_ = std::move(key);
        }
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& error) {
        error_ = error.what();
        return false;
    }

    Kind top() const { return top_; }
    const std::vector<Member>& members() const { return members_; }
    const std::string& error() const { return error_; }

private:
    // Stops the parser at the first level too deep.
    bool Enter() {
        // The error is stored here because a handler that returns false stops the parser without a
        // call to parse_error.
        if (++depth_ > kMaxJsonDepth) {
            error_ = TooDeepError().text;
            return false;
        }
        return true;
    }

    // For {"theme":"dark","x":[1]} the object sets top_ at depth 0, "dark" and the array become
    // members at depth 1, and the 1 at depth 2 is dropped. Elements of a top-level array are
    // stored too, but decoding refuses that kind before it looks at members.
    bool Value(Member member) {
        if (depth_ == 0) {
            top_ = member.kind;
        } else if (depth_ == 1) {
            member.key = std::move(key_);
            members_.push_back(std::move(member));
        }
        return true;  // deeper values belong to members no field takes
    }

    std::size_t depth_ = 0;
    Kind top_ = Kind::Null;
    std::string key_;
    std::vector<Member> members_;
    std::string error_;
};

// Lower-case form for matching keys regardless of case. Besides ASCII this folds the two
// letters whose simple case folding lands in ASCII: long s (U+017F) and the Kelvin sign.
std::string FoldKey(std::string_view key) {
    std::string folded;
    folded.reserve(key.size());
    for (size_t i = 0; i < key.size(); ++i) {
        // Both letters are matched by their UTF-8 bytes, two and three long; the loop's own step
        // passes one byte and these branches the rest. substr stops at the end of the key, so a
        // cut-off sequence is copied as it is.
        if (key.substr(i, 2) == "\xC5\xBF") {
            folded += 's';
            ++i;
        } else if (key.substr(i, 3) == "\xE2\x84\xAA") {
            folded += 'k';
            i += 2;
        } else {
            const char c = key[i];
            folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return folded;
}

Error TypeError(const Member& member, std::string_view expected) {
    return Error{"member \"" + member.key + "\": expected " + std::string(expected) + ", found " +
                 std::string(KindName(member.kind))};
}

Status TakeText(const Member& member, std::string& field) {
    // null leaves the field alone, so after "theme":"dark" a later "theme":null still keeps dark.
    if (member.kind == Kind::Null) {
        return std::nullopt;
    }
    if (member.kind != Kind::String) {
        return TypeError(member, "a string");
    }
    field = member.text;
    return std::nullopt;
}

Status TakeBool(const Member& member, bool& field) {
    if (member.kind == Kind::Null) {
        return std::nullopt;
    }
    if (member.kind != Kind::Boolean) {
        return TypeError(member, "a boolean");
    }
    field = member.boolean;
    return std::nullopt;
}

Status TakeFloat(const Member& member, float& field) {
    switch (member.kind) {
        case Kind::Null: return std::nullopt;
        // Large whole numbers may round, as 16777217 becomes 16777216, but no 64-bit value is out
        // of a float's range.
        case Kind::Integer: field = static_cast<float>(member.integer); return std::nullopt;
        case Kind::Unsigned:
            field = static_cast<float>(member.unsignedInteger);
            return std::nullopt;
        case Kind::Float: break;
        default: return TypeError(member, "a 32-bit float");
    }
    const char* first = member.text.data();
    const char* last = first + member.text.size();
    float value = 0;
    if (std::from_chars(first, last, value).ec == std::errc()) {
        field = value;
        return std::nullopt;
    }
    // Out of range: too small a magnitude rounds to zero (or a subnormal), too large fails.
    double wide = 0;
    // 1e-50 is too small for a float but fits a double, so it becomes 0. 1e39 fits a double as
    // well but is not below 1, so it goes on to the error.
    if (std::from_chars(first, last, wide).ec == std::errc() && std::fabs(wide) < 1) {
        field = static_cast<float>(wide);
        return std::nullopt;
    }
    return Error{"member \"" + member.key + "\": number " + member.text +
                 " does not fit a 32-bit float"};
}

Status TakeMember(const Member& member, SettingsSchema& record) {
    // The folded key serves matching only; error texts quote the key as the file has it.
    const std::string key = FoldKey(member.key);
    if (key == "theme") {
        return TakeText(member, record.ThemeName);
    }
    if (key == "scale") {
        return TakeFloat(member, record.Scale);
    }
    if (key == "primary_color") {
        return TakeText(member, record.PrimaryColor);
    }
    if (key == "cloud_name") {
        return TakeText(member, record.CloudName);
    }
    if (key == "cloud_config") {
        return TakeText(member, record.CloudConfig);
    }
    if (key == "no_animations") {
        return TakeBool(member, record.DisableAnimations);
    }
    return std::nullopt;
}

std::string Quote(std::string_view text) {
    std::string quoted;
    AppendJsonString(quoted, text);
    return quoted;
}

}  // namespace

Status DecodeSettingsSchema(std::string_view bytes, SettingsSchema& record) {
    // Checked before parsing, so blank text gives this short error rather than the parser's
    // message.
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return Error{"EOF"};
    }
    TopLevelReader reader;
    try {
        // Not strict: whatever follows the first value is never read.
        if (!Json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &reader,
                             Json::input_format_t::json, /*strict=*/false)) {
            return Error{reader.error()};
        }
    } catch (const std::exception& error) {
        return Error{error.what()};
    }
    if (reader.top() == Kind::Null) {
        return std::nullopt;  // null decodes to no change at all
    }
    if (reader.top() != Kind::Object) {
        return Error{"settings: expected an object, found " + std::string(KindName(reader.top()))};
    }
    // With {"scale":"big","theme":"dark","no_animations":1} the theme is stored, the other two
    // fields stay as they were, and the error about scale is returned.
    Status first;
    for (const Member& member : reader.members()) {
        Status error = TakeMember(member, record);
        if (error && !first) {
            first = std::move(error);
        }
    }
    return first;
}

Result<std::string> FormatScale(float scale) {
    if (!std::isfinite(scale)) {
        return Error{std::string("cannot encode scale: ") +
                     (std::isnan(scale) ? "NaN" : "infinity") + " is not a JSON number"};
    }
    // The longest results, such as -1.17549435e-38, have 15 characters, so the buffer cannot run
    // out and written.ec needs no check.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, scale, std::chars_format::scientific);
    std::string_view shortest(buffer, static_cast<size_t>(written.ptr - buffer));
    const float magnitude = std::fabs(scale);
    if (magnitude != 0 && (magnitude < 1e-6f || magnitude >= 1e21f)) {
        std::string text(shortest);
        const size_t n = text.size();
        // to_chars writes at least two exponent digits. Exponents from 21 up have no leading zero
        // and keep their plus sign, as in 1e+21.
        if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
            text.erase(n - 2, 1);  // "1e-07" is written "1e-7"
        }
        return text;
    }
    // Fixed form built from the shortest digits: padding with zeros, where printing the exact
    // binary value would add digits that do not read back any differently.
    std::string text;
    if (shortest.front() == '-') {
        text += '-';
        shortest.remove_prefix(1);
    }
    // Splits the text into its digits and a power of ten: 1.25e-03 gives digits 125 and exponent
    // -3.
    const size_t e = shortest.find('e');
    std::string digits;
    for (const char c : shortest.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    std::string_view exponentText = shortest.substr(e + 1);
    // from_chars accepts a minus sign but no plus; with the plus left in, the exponent would stay
    // 0.
    if (exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // Digits 125 with exponent -3 need two zeros after the point, which gives 0.00125.
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        // whole counts the digits before the point. 1.5e+03 has digits 15 and whole 4, so two
        // zeros make 1500; 1.25e+01 has digits 125 and whole 2, giving 12.5. Zero arrives as 0e+00
        // and comes out as 0.
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            text += digits;
            text.append(whole - digits.size(), '0');
        } else {
            text += digits.substr(0, whole);
            text += '.';
            text += digits.substr(whole);
        }
    }
    return text;
}

Result<std::string> EncodeSettingsSchema(const SettingsSchema& record) {
    Result<std::string> scale = FormatScale(record.Scale);
    // NaN or infinity yields an error and no text, so Settings::saveToFile returns before it
    // replaces the file.
    if (!scale) {
        return scale.error();
    }
    // The keys are written in the lower-case form TakeMember compares with, so a key changed here
    // has to change there too.
    return "{\"theme\":" + Quote(record.ThemeName) + ",\"scale\":" + *scale +
           ",\"primary_color\":" + Quote(record.PrimaryColor) +
           ",\"cloud_name\":" + Quote(record.CloudName) +
           ",\"cloud_config\":" + Quote(record.CloudConfig) +
           ",\"no_animations\":" + (record.DisableAnimations ? "true" : "false") + "}";
}

}  // namespace vendlore
