// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vendlore {

// The processed-file ledger: mail file path -> its size in bytes when it was uploaded. The map
// orders paths by their bytes, which is also the order they are written in.
using Ledger = std::map<std::string, int64_t>;

// Reads a stored ledger. Members whose value is a whole number that fits 64 bits are taken,
// anything else is ignored; text that is not a JSON object, or is nested deeper than
// kMaxJsonDepth, gives an empty ledger.
Ledger ReadLedger(std::string_view text);

// The ledger as compact JSON, paths in ascending byte order.
std::string EncodeLedger(const Ledger& ledger);

}  // namespace vendlore
