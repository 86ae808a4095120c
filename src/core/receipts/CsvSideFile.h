// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/receipts/ReceiptParser.h"
#include "core/receipts/Receipts.h"

namespace vendlore {

// The mail's path with its extension (from the last "." after the last "/") replaced by ".csv".
std::string CsvSideFilePath(std::string_view mailPath);

// The side file's bytes: a header row, then one row per receipt, each ending in a line feed.
std::string EncodeCsv(std::span<const Receipt> receipts);
std::string EncodeCsv(const MailReceipts& receipts);

// The side file's header row, line feed included.
std::string_view CsvHeaderRow();
// One text field as the side file writes it (quoted where needed), appended to `out`.
void AppendCsvField(std::string& out, std::string_view field);

// The same bytes, handed to `write` in pieces.
void StreamCsv(std::span<const Receipt> receipts,
               const std::function<void(std::string_view)>& write);
// The side file of a mail's receipts, written in pieces as they are found.
void StreamCsvOfMail(std::string_view mail, const std::function<void(std::string_view)>& write);

}  // namespace vendlore
