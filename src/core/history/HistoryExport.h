// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/history/HistoryTypes.h"

namespace vendlore {

class HistoryQueries;

// The selection as CSV in the side file's dialect (its eight columns and quoting) with a
// ninth column "mail_file", oldest first, handed to `write` in pieces.
Status ExportCsv(HistoryQueries& queries, const SalesFilter& filter,
                 const std::function<Status(std::string_view)>& write);
// The same into the file at `path`, replaced atomically: it is whole or untouched. A link
// there is replaced, not written through; a folder, FIFO, device or socket is refused.
Status ExportCsv(HistoryQueries& queries, const SalesFilter& filter, const std::string& path);

}  // namespace vendlore
