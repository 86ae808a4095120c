// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>

namespace vendlore::bench {

struct MailFolderStats {
    size_t files = 0;
    size_t bytes = 0;
    size_t receipts = 0;
};

// Fills `folder` (made if missing) with `files` mail files "mail-00000.txt" ... holding, all
// together, `bytes` bytes of the benchmark corpus (MakeMailCorpus), cut only where a mail
// begins. The same arguments always give the same files. Each file's time is set one minute
// apart, the newest now, so dates that cannot be read fall at known places.
MailFolderStats WriteMailFolder(const std::string& folder, size_t files, size_t bytes);

}  // namespace vendlore::bench
