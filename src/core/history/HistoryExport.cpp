// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/HistoryExport.h"

#include <algorithm>
#include <charconv>

#include "core/files/ReplacementFile.h"
#include "core/history/HistoryQueries.h"
#include "core/receipts/CsvSideFile.h"

namespace vendlore {
namespace {

// Streams the selected receipts as CSV without holding all their rows at once. The ids are fetched
// first, then rows are read in batches by id, and their text gathers in one chunk that is handed
// on once it reaches 64 KiB. The overload with a path supplies a callback that writes to a
// ReplacementFile, and commits it only when the whole export has succeeded.
constexpr size_t kChunk = 1 << 16;

void AppendNumber(std::string& out, int64_t number) {
    // The longest 64-bit number takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

}  // namespace

Status ExportCsv(HistoryQueries& queries, const SalesFilter& filter,
                 const std::function<Status(std::string_view)>& write) {
    Result<std::vector<int64_t>> ids = queries.RowIds(filter, SalesColumn::Time, true);
    if (!ids) {
        return ids.error();
    }
    std::string chunk(CsvHeaderRow());
    // Goes in before the header's last character, its line break, so the new column stays on the
    // header line.
    chunk.insert(chunk.size() - 1, ",mail_file");
    constexpr size_t kRowsAtOnce = 512;
    for (size_t from = 0; from < ids->size(); from += kRowsAtOnce) {
        // The last batch may be short: 1100 ids are read as 512, 512 and 76.
        const size_t count = std::min(kRowsAtOnce, ids->size() - from);
        Result<std::vector<SalesRow>> rows = queries.RowsById({ids->data() + from, count});
        if (!rows) {
            return rows.error();
        }
        for (const SalesRow& r : *rows) {
            AppendCsvField(chunk, r.item);
            chunk += ',';
            AppendNumber(chunk, r.quantity);
            chunk += ',';
            AppendNumber(chunk, r.price);
            for (const std::string* text :
                 {&r.orderType, &r.buyer, &r.seller, &r.location, &r.date, &r.mailFile}) {
                chunk += ',';
                AppendCsvField(chunk, *text);
            }
            chunk += '\n';
        }
        if (chunk.size() >= kChunk) {
            if (Status failed = write(chunk)) {
                return failed;
            }
            chunk.clear();
        }
    }
    // Hands on what is left: for an empty selection the header alone, and an empty piece when the
    // last batch has just been written.
    return write(chunk);
}

Status ExportCsv(HistoryQueries& queries, const SalesFilter& filter, const std::string& path) {
    Result<ReplacementFile> file = ReplacementFile::Create(path, {.temporaryTag = ".export-"});
    if (!file) {
        return file.error();
    }
    if (Status failed = ExportCsv(queries, filter,
                                  [&](std::string_view bytes) { return file->Write(bytes); })) {
        // Returning without Commit() drops the temporary file and leaves the old file at `path` in
        // place.
        return failed;
    }
    return file->Commit();
}

}  // namespace vendlore
