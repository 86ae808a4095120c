// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/ScanFailures.h"

#include <gtest/gtest.h>

namespace vendlore {
namespace {

// Feeds a run of scan reports to one ScanFailures and compares what LineFor returns for each with
// an expected line, or with nothing. The rows build on one another: each starts from what the
// earlier ones left in the memory, so moving or dropping a row changes what later rows test.
// Failing wraps a list of failures into the report of one scan.
ScanReport Failing(std::vector<FileFailure> failed, bool aborted = false) {
    ScanReport report;
    report.failed = std::move(failed);
    report.aborted = aborted;
    return report;
}

const FileFailure kFifo{"/m/a.txt", "not a regular file", 0, 100};
const FileFailure kFull{"/m/b.txt", "database or disk is full", 12, 200};
const FileFailure kLink{"/m/c.txt", "No such file or directory"};

// One memory over a run of scans, each row a scan and what it logs.
TEST(ScanFailures, TellsAFailureOnceUntilTheFileOrTheReasonChanges) {
    // Path and reason stay those of kFifo, so the row using this copy shows that a new mtimeNs
    // alone brings a line.
    FileFailure fifoChanged = kFifo;
    fifoChanged.mtimeNs = 101;
    FileFailure fullOtherReason = kFull;
    fullOtherReason.reason = "disk I/O error";
    std::vector<FileFailure> many;
    for (int k = 0; k < 12000; ++k) {
        many.push_back({"/many/" + std::to_string(k) + ".txt", "not a regular file", 0, k});
    }
    // A line counts only failures not yet told: with one of three changed, it names that file
    // instead of saying 3 files. An aborted scan without kLink does not make the memory forget it,
    // while a completed scan without it does, so its return is told again.
    const struct {
        const char* name;
        ScanReport report;
        std::optional<std::string> line;
    } scans[] = {
        {"nothing failed", Failing({}), std::nullopt},
        {"three new ones", Failing({kFifo, kFull, kLink}),
         "Sales history: 3 files could not be read (first: /m/a.txt: not a regular file)"},
        {"the same again", Failing({kFifo, kFull, kLink}), std::nullopt},
        {"one file changed", Failing({fifoChanged, kFull, kLink}),
         "Sales history: /m/a.txt not read: not a regular file"},
        {"one reason changed", Failing({fifoChanged, fullOtherReason, kLink}),
         "Sales history: /m/b.txt not read: disk I/O error"},
        {"an aborted scan that did not reach the link", Failing({fifoChanged}, true), std::nullopt},
        {"the link again, still told", Failing({fifoChanged, fullOtherReason, kLink}),
         std::nullopt},
        {"the link mended", Failing({fifoChanged, fullOtherReason}), std::nullopt},
        {"the link broken again", Failing({fifoChanged, fullOtherReason, kLink}),
         "Sales history: /m/c.txt not read: No such file or directory"},
        {"twelve thousand", Failing(many),
         "Sales history: 12,000 files could not be read (first: /many/0.txt: not a regular "
         "file)"},
        {"twelve thousand again", Failing(many), std::nullopt},
    };
    // Declared outside the loop because the rows share it.
    ScanFailures memory;
    for (const auto& scan : scans) {
        SCOPED_TRACE(scan.name);
        EXPECT_EQ(memory.LineFor(scan.report), scan.line);
    }
}

}  // namespace
}  // namespace vendlore
