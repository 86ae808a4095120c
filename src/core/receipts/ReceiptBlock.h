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

}  // namespace vendlore
