// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <cstdint>
#include <string>

namespace vendlore::bench {

// Writes `files` mail files of `receiptsPerFile` vendor receipts each into `folder` (made when
// missing): sales and buys of a few hundred items among a few hundred players, dated over the
// year before `lastDay`, with a few dates the archive cannot read. Deterministic for the same
// arguments. Returns the receipts written, or -1 when a file cannot be written.
int64_t WriteSalesMail(const std::string& folder, int files, int receiptsPerFile, QDate lastDay);

}  // namespace vendlore::bench
