// SPDX-License-Identifier: GPL-3.0-or-later

#include "MailFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "MailCorpus.h"
#include "core/receipts/ReceiptParser.h"

namespace vendlore::bench {

// Splits one generated corpus into consecutive files, dates each one and counts what went into it.
// `from` carries every cut to the next pass, so no byte is skipped or repeated. When single mails
// outgrow a file's share, the text runs out early and fewer than `files` files appear.
MailFolderStats WriteMailFolder(const std::string& folder, size_t files, size_t bytes) {
    std::filesystem::create_directories(folder);
    const std::string corpus = MakeMailCorpus(bytes);
    const std::string_view all(corpus);
    MailFolderStats stats;
    const std::time_t now = std::time(nullptr);
    size_t from = 0;
    for (size_t k = 0; k < files && from < all.size(); ++k) {
        // Up to the first mail that starts after this file's share of the bytes.
        size_t end = all.size();
        if (k + 1 < files) {
            // Never behind `from`, so the search below cannot cut before this file's own start.
            const size_t target = std::max(all.size() / files * (k + 1), from);
            // With 1000 bytes and 4 files the first target is 250; a match at 270 gives end 271,
            // so the next file opens with "From: ".
            end = all.find("\nFrom: ", target);
            end = end == std::string_view::npos ? all.size() : end + 1;
        }
        const std::string_view text = all.substr(from, end - from);
        char name[32];
        std::snprintf(name, sizeof name, "mail-%05zu.txt", k);
        const std::string path = folder + "/" + name;
        // The temporary stream closes at the semicolon, before the time is set; a later flush
        // would change it.
        std::ofstream(path, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        const std::time_t modified = now - static_cast<std::time_t>((files - k) * 60);
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        stats.files += 1;
        stats.bytes += text.size();
        stats.receipts += FindReceipts(text).size();
        from = end;
    }
    return stats;
}

}  // namespace vendlore::bench
