// SPDX-License-Identifier: GPL-3.0-or-later

// Reads a sales history from outside, as another program does (a sqlite3 shell, a backup tool):
// open, count the receipts, close, over and over until the file `stop` exists. `ready` is made
// after the first read. Prints the reads and the failed ones, then the first failure's message.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// One read; empty when it worked, else what went wrong.
std::string CountReceipts(const char* path) {
    sqlite3* db = nullptr;
    std::string failure;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failure = std::string("open: ") + sqlite3_errmsg(db);
    } else {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM receipts", -1, &count, nullptr) !=
                SQLITE_OK ||
            sqlite3_step(count) != SQLITE_ROW) {
            failure = std::string("count: ") + sqlite3_errmsg(db);
        }
        sqlite3_finalize(count);
    }
    if (sqlite3_close(db) != SQLITE_OK && failure.empty()) {
        failure = std::string("close: ") + sqlite3_errmsg(db);
    }
    return failure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s HISTORY READY STOP\n", argv[0]);
        return 2;
    }
    long reads = 0;
    long failed = 0;
    std::string first;
    while (::access(argv[3], F_OK) != 0) {
        const std::string failure = CountReceipts(argv[1]);
        ++reads;
        if (!failure.empty()) {
            ++failed;
            first = first.empty() ? failure : first;
        }
        if (reads == 1) {
            if (FILE* made = std::fopen(argv[2], "w")) {
                std::fclose(made);
            }
        }
    }
    std::printf("%ld %ld %s\n", reads, failed, first.c_str());
    return 0;
}
