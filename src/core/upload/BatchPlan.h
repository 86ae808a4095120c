// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/files/FileUri.h"
#include "core/upload/Ledger.h"

namespace vendlore {

// What an upload batch decides over the mail folder's listing and the ledger of what went up.
// The batch adds the pacing, the waiting and the reports.

// The order the batch takes the listing in: by name, in byte order ("B.txt" before "a.txt"),
// whatever order the folder was listed in.
std::vector<FileUri> InBatchOrder(std::vector<FileUri> listing);

// The listing's ".txt" entries are the mail files; the batch passes over every other entry.
bool IsMailFile(const FileUri& entry);

// Each entry's place among the listing's mail files (in the listing's order), from 1; 0 for an
// entry that is not one.
std::vector<int> MailFilePlaces(const std::vector<FileUri>& listing);

// A mail file that the ledger holds at this very size went up already, so the batch skips it.
bool AlreadyUploaded(const Ledger& ledger, const std::string& path, int64_t size);

// An accepted file goes into the ledger at the size it had before it went up.
void NoteUploaded(Ledger& ledger, const std::string& path, int64_t sizeBefore);

}  // namespace vendlore
