#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/receipts/Receipts.h"

namespace vendlore {

// The mail's path with its extension (from the last "." after the last "/") replaced by ".csv".
std::string CsvSideFilePath(std::string_view mailPath);

// The side file's bytes: a header row, then one row per receipt, each ending in a line feed.
std::string EncodeCsv(const std::vector<Receipt>& receipts);

}  // namespace vendlore
