// SPDX-License-Identifier: GPL-3.0-or-later

// vendlore-make-mail-folder FOLDER [FILES [SIZE_MB]]: writes a folder of mail files for timing
// the sales history (default: 10,000 files, 50 MiB together).

#include <charconv>
#include <cstdio>
#include <string_view>

#include "MailFolder.h"

namespace {

// Turns the command line into one WriteMailFolder call and prints the totals it returns. ReadCount
// accepts an argument only when all of it is digits and the value is above zero, so "12x", "-3"
// and "0" each lead to the usage text.
bool ReadCount(std::string_view text, unsigned long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    unsigned long files = 10000;
    unsigned long mebibytes = 50;
    // An omitted argument keeps its default: argc is tested before each optional argv entry is
    // read.
    if (argc < 2 || argc > 4 || (argc > 2 && !ReadCount(argv[2], files)) ||
        (argc > 3 && (!ReadCount(argv[3], mebibytes) || mebibytes > 4096))) {
        std::fprintf(stderr,
                     "Usage: vendlore-make-mail-folder FOLDER [FILES [SIZE_MB]]\n"
                     "Writes FILES mail files (default 10000) of SIZE_MB MiB together "
                     "(default 50).\n");
        return 2;
    }
    // MiB to bytes: 50 << 20 is 52,428,800.
    const vendlore::bench::MailFolderStats stats =
        vendlore::bench::WriteMailFolder(argv[1], files, static_cast<size_t>(mebibytes) << 20);
    std::printf("%s: %zu files, %zu bytes, %zu receipts\n", argv[1], stats.files, stats.bytes,
                stats.receipts);
    return 0;
}
