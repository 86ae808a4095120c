// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/ScanFailures.h"

#include <unordered_set>

namespace vendlore {
namespace {

// "12,000".
std::string Grouped(int64_t n) {
    // `n` is a count here, never negative, so the text holds digits alone.
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in where the digits still to come are a multiple of 3: "12000" has 3 left
        // at k = 2, giving "12,000". Without `k > 0`, "123" would start with a comma.
        if (k > 0 && (digits.size() - k) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[k];
    }
    return grouped;
}

}  // namespace

std::optional<std::string> ScanFailures::LineFor(const ScanReport& report) {
    const FileFailure* first = nullptr;
    int64_t fresh = 0;
    for (const FileFailure& failure : report.failed) {
        Told& told = told_[failure.path];  // a new one has no reason, unlike any failure
        if (told.size == failure.size && told.mtimeNs == failure.mtimeNs &&
            told.reason == failure.reason) {
            continue;
        }
        // Stored before the line is built, so the same failure in the next scan is passed over
        // above.
        told = {failure.size, failure.mtimeNs, failure.reason};
        first = first != nullptr ? first : &failure;
        ++fresh;
    }
    // An aborted scan may not have reached every file, so a path missing from its failures proves
    // nothing; forgetting it would have the same failure told twice.
    if (!report.aborted) {
        std::unordered_set<std::string_view> failing;
        for (const FileFailure& failure : report.failed) {
            failing.insert(failure.path);
        }
        std::erase_if(told_, [&](const auto& entry) { return !failing.contains(entry.first); });
    }
    if (first == nullptr) {
        return std::nullopt;
    }
    if (fresh == 1) {
        return "Sales history: " + first->path + " not read: " + first->reason;
    }
    return "Sales history: " + Grouped(fresh) + " files could not be read (first: " + first->path +
           ": " + first->reason + ")";
}

}  // namespace vendlore
