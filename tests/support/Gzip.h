// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vendlore::test {

// gzip framing (RFC 1952) of `bytes`, as a server sends with "Content-Encoding: gzip".
std::string Gzip(std::string_view bytes);
// gzip of `count` zero bytes, made in pieces: a small stream that inflates to any size.
std::string GzipZeros(size_t count);
// The bytes inside a gzip stream; throws std::runtime_error if the stream is damaged or cut short.
std::string Gunzip(std::string_view compressed);

}  // namespace vendlore::test
