#pragma once

#include <string>

#include "core/receipts/Receipts.h"

namespace vendlore {

// The upload document's exact bytes: indented by two spaces per level, one member per line,
// no final line feed; an absent list is written as null.
std::string EncodeUploadDocument(const Receipts& rs);

}  // namespace vendlore
