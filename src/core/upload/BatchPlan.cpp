#include "core/upload/BatchPlan.h"

namespace vendlore {

bool IsMailFile(const FileUri& entry) {
    return UriExtension(entry) == ".txt";
}

std::vector<int> MailFilePlaces(const std::vector<FileUri>& listing) {
    std::vector<int> places(listing.size(), 0);
    int mailFiles = 0;
    for (size_t index = 0; index < listing.size(); ++index) {
        if (IsMailFile(listing[index])) {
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
    ledger[path] = sizeBefore;
}

}  // namespace vendlore
