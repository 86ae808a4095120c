// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vendlore {

// Writes into a std::string through a cursor, which costs less per small piece than growing
// the string piece by piece. Writing starts at the string's start and its size is the room at
// hand (it grows when that runs out); Finish() cuts it to what was written.
class StringSink {
public:
    explicit StringSink(std::string& buffer) : out_(buffer) {}

    void append(const char* bytes, size_t count) {
        if (out_.size() - used_ < count) {
            out_.resize(std::max(2 * out_.size(), used_ + count));
        }
        std::memcpy(out_.data() + used_, bytes, count);
        used_ += count;
    }
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    void push_back(char c) { append(&c, 1); }

    size_t size() const { return used_; }
    std::string_view view() const { return {out_.data(), used_}; }
    void clear() { used_ = 0; }
    void Finish() { out_.resize(used_); }

private:
    std::string& out_;
    size_t used_ = 0;
};

// Appends `text` as a JSON string: quotes, backslash escapes, other controls as \u00xx in
// lower-case hex, <, > and & as \u003c, \u003e, \u0026, U+2028/U+2029 escaped, and every byte
// that is not valid UTF-8 as \ufffd. Everything else is written unchanged.
void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonString(StringSink& out, std::string_view text);

// How many bytes AppendJsonString appends for `text`, quotes included.
size_t JsonStringSize(std::string_view text);

}  // namespace vendlore
