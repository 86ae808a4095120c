#pragma once

#include <string>
#include <string_view>

namespace vendlore::test {

// gzip framing (RFC 1952) of `bytes`, as a server sends with "Content-Encoding: gzip".
std::string Gzip(std::string_view bytes);
// The bytes inside a gzip stream; throws std::runtime_error if the stream is damaged or cut short.
std::string Gunzip(std::string_view compressed);

}  // namespace vendlore::test
