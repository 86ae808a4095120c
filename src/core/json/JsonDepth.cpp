// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/json/JsonDepth.h"

#include <exception>
#include <string>

namespace vendlore {
namespace {

using Json = nlohmann::json;

// The library's own tree builder, stopped at the first level too deep. The parser drives it
// with a stack of its own, so deep input costs heap, not call depth, until it stops.
class LimitedTreeBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    explicit LimitedTreeBuilder(Json& result)
        : json_sax_dom_parser(result, /*allow_exceptions=*/false) {}

    bool start_object(std::size_t elements) {
        return Enter() && json_sax_dom_parser::start_object(elements);
    }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t elements) {
        return Enter() && json_sax_dom_parser::start_array(elements);
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const Exception& error) {
        error_ = Error{error.what()};
        return false;
    }

    const Error& error() const { return error_; }

private:
    bool Enter() {
        if (++depth_ > kMaxJsonDepth) {
            error_ = TooDeepError();
            return false;
        }
        return true;
    }

    std::size_t depth_ = 0;
    Error error_{"invalid JSON"};
};

}  // namespace

Error TooDeepError() {
    return Error{"nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
}

Result<Json> ParseJson(std::string_view text) {
    Json result;
    LimitedTreeBuilder builder(result);
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
            return builder.error();
        }
    } catch (const std::exception& error) {
        return Error{error.what()};  // out of memory, for one
    }
    return result;
}

}  // namespace vendlore
