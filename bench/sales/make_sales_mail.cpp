// SPDX-License-Identifier: GPL-3.0-or-later

// vendlore-make-sales-mail FOLDER FILES RECEIPTS_PER_FILE: writes mail files of vendor receipts
// dated over the year up to today, for trying the Sales page by hand and for screenshots.

#include <QDate>
#include <cstdio>
#include <cstdlib>

#include "SalesMail.h"

int main(int argc, char* argv[]) {
    if (argc != 4 || std::atoi(argv[2]) < 1 || std::atoi(argv[3]) < 1) {
        std::fprintf(stderr, "Usage: vendlore-make-sales-mail FOLDER FILES RECEIPTS_PER_FILE\n");
        return 2;
    }
    const long long written = vendlore::bench::WriteSalesMail(
        argv[1], std::atoi(argv[2]), std::atoi(argv[3]), QDate::currentDate());
    if (written < 0) {
        std::fprintf(stderr, "vendlore-make-sales-mail: cannot write into %s\n", argv[1]);
        return 1;
    }
    std::printf("%lld receipts written\n", written);
    return 0;
}
