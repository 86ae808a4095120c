#include "core/history/MailReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vendlore {
namespace {

int64_t ModificationNs(const struct stat& info) {
#ifdef __APPLE__
    const timespec& t = info.st_mtimespec;
#else
    const timespec& t = info.st_mtim;
#endif
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileFailure Failure(const std::string& path, std::string reason, const struct stat& info) {
    return {path, std::move(reason), int64_t{info.st_size}, ModificationNs(info)};
}

}  // namespace

// Stats the entry at `path`: a failure, unchanged, or changed and still to be read.
MailEntry StatEntry(const std::string& path,
                    const std::unordered_map<std::string, KnownFile>& known) {
    MailEntry mail;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        struct stat link {};
        mail.file = ::lstat(path.c_str(), &link) == 0 ? Failure(path, std::strerror(error), link)
                                                      : FileFailure{path, std::strerror(error)};
        return mail;
    }
    mail.file = Failure(path, "", info);
    if (!S_ISREG(info.st_mode)) {
        mail.file.reason = "not a regular file";
        return mail;
    }
    const auto found = known.find(path);
    mail.found = found != known.end() && found->second.size == mail.file.size &&
                         found->second.mtimeNs == mail.file.mtimeNs
                     ? MailEntry::Found::Unchanged
                     : MailEntry::Found::Changed;
    mail.mtimeSeconds = int64_t{info.st_mtime};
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
