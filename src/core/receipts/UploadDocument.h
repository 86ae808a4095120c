#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/receipts/Receipts.h"

namespace vendlore {

// The upload document's exact bytes: indented by two spaces per level, one member per line,
// no final line feed; an absent list is written as null.
std::string EncodeUploadDocument(const Receipts& rs);

// The same bytes, handed to `write` in pieces, so a large document never has to be held whole.
void StreamUploadDocument(const Receipts& rs, const std::function<void(std::string_view)>& write);

}  // namespace vendlore
