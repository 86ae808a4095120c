// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/upload/BatchPlan.h"

#include <algorithm>

namespace vendlore {

// Decides the order, numbering and skipping of an upload batch without keeping state: the listing
// and ledger come from the caller. MailFilePlaces counts in the order it is given, so the listing
// has to go through InBatchOrder first if the numbers are to follow the batch.
std::vector<FileUri> InBatchOrder(std::vector<FileUri> listing) {
    std::sort(listing.begin(), listing.end(), [](const FileUri& a, const FileUri& b) {
        const std::string first = UriName(a);
        const std::string second = UriName(b);
        // Equal names fall back to the path, as std::sort keeps no order among equals.
        return first != second ? first < second : a.path < b.path;
    });
    return listing;
}

bool IsMailFile(const FileUri& entry) {
    return UriExtension(entry) == ".txt";
}

std::vector<int> MailFilePlaces(const std::vector<FileUri>& listing) {
    std::vector<int> places(listing.size(), 0);
    int mailFiles = 0;
    for (size_t index = 0; index < listing.size(); ++index) {
        if (IsMailFile(listing[index])) {
            // For a.txt, b.log, c.txt the places become 1, 0, 2.
            places[index] = ++mailFiles;
        }
    }
    return places;
}

bool AlreadyUploaded(const Ledger& ledger, const std::string& path, int64_t size) {
    const auto known = ledger.find(path);
    return known != ledger.end() && known->second == size;
}

void NoteUploaded(Ledger& ledger, const std::string& path, int64_t sizeBefore) {
    // Replaces an older size, so a file that changed and went up again is matched at its latest
    // size.
    ledger[path] = sizeBefore;
}

}  // namespace vendlore
