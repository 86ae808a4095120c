#include "core/history/MailReader.h"

#include <cstring>

#include "core/files/FileSystem.h"

namespace vendlore {
namespace {

FileFailure Failure(const std::string& path, std::string reason, const FileFacts& facts) {
    return {path, std::move(reason), facts.size, facts.modifiedNs};
}

}  // namespace

// Stats the entry at `path`: a failure, unchanged, or changed and still to be read.
MailEntry StatEntry(const std::string& path,
                    const std::unordered_map<std::string, KnownFile>& known) {
    MailEntry mail;
    FileFacts info;
    if (const int error = FactsOf(path, info)) {
        FileFacts link;
        mail.file = LinkFactsOf(path, link) == 0 ? Failure(path, std::strerror(error), link)
                                                 : FileFailure{path, std::strerror(error)};
        return mail;
    }
    mail.file = Failure(path, "", info);
    if (info.kind != FileKind::Regular) {
        mail.file.reason = "not a regular file";
        return mail;
    }
    const auto found = known.find(path);
    mail.found = found != known.end() && found->second.size == mail.file.size &&
                         found->second.mtimeNs == mail.file.mtimeNs
                     ? MailEntry::Found::Unchanged
                     : MailEntry::Found::Changed;
    mail.mtimeSeconds = info.modifiedSeconds;
    return mail;
}

// Reads a changed entry's bytes and prepares its receipts.
void ReadContent(MailEntry& mail, LocalDays& days, TextNumbers* numbers) {
    mail.read = true;
    Result<FileContent> bytes = ReadRegularFile(mail.file.path);
    if (!bytes) {
        mail.found = MailEntry::Found::Failed;
        mail.file.reason = bytes.error().text;
        return;
    }
    mail.bytes = std::move(*bytes);
    mail.receipts =
        PrepareReceipts(mail.bytes.view(), days, numbers);  // the buffer stays put when moved
}

MailEntry ReadEntry(const std::string& path,
                    const std::unordered_map<std::string, KnownFile>& known, LocalDays& days,
                    TextNumbers* numbers) {
    MailEntry mail = StatEntry(path, known);
    if (mail.found == MailEntry::Found::Changed) {
        ReadContent(mail, days, numbers);
    }
    return mail;
}

}  // namespace vendlore
