// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vendlore {

// The texts of the receipt pattern's groups: [0] the whole block, [1..10] the capturing groups
// counted by their opening parenthesis. A group that took no part reads as empty.
using ReceiptGroups = std::array<std::string_view, 11>;

// Splits a block that the receipt pattern matched exactly (from the start of its Details line
// to the end of its date line) into the pattern's groups, choosing among possible readings in
// the pattern's own priority order. Nothing when the block does not have the pattern's shape.
std::optional<ReceiptGroups> SplitReceiptBlock(std::string_view block);

// The match of the receipt pattern anchored at the start of `text`, which must be the start of
// a line, with its groups; [0] is the whole block. Reads at most the block's lines, so it costs
// what the block is long. Nothing when the pattern does not match there.
std::optional<ReceiptGroups> MatchReceiptBlock(std::string_view text);

}  // namespace vendlore
