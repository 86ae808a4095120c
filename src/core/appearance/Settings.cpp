// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/appearance/Settings.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/files/FileSystem.h"
#include "core/files/Folders.h"
#include "core/files/LocalFile.h"
#include "core/files/ReplacementFile.h"
#include "core/log/LineLogger.h"

namespace vendlore {
namespace {

constexpr std::string_view kLoadFailed = "Settings load error:";
constexpr std::chrono::seconds kStaleTemporaryAge{60};
constexpr std::string_view kTemporaryTag = ".tmp-";

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes `bytes` to a new file beside `path`, then renames it over `path`, so readers see the
// old content or the new, never a part. A new file gets mode 0644 (less the umask); a file
// that is replaced keeps its mode.
Status ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::string target = LinkedFileOf(path);  // a link keeps pointing at its file
    FileFacts old;
    // A FIFO or a device (a link to /dev/null, say) is no file of ours to replace.
    if (FactsOf(target, old) == 0 && old.kind != FileKind::Regular) {
        return Error{target + ": not a regular file"};
    }

    // A crash between writing and renaming leaves a temporary file; one old enough to belong to
    // no save still going on is removed now.
    // Built by appending: GCC 12 at -O3 takes "." + name + ... for an overlapping copy.
    std::string temporaryPrefix(".");
    temporaryPrefix.append(NameOf(target)).append(kTemporaryTag);
    RemoveStaleFiles(FolderOf(target), temporaryPrefix, kStaleTemporaryAge);

    return ReplaceFileContent(target, bytes,
                              {.temporaryTag = kTemporaryTag,
                               .hiddenTemporary = true,
                               .keepMode = true,
                               .createMode = 0644});
}

}  // namespace

void Settings::load() {
    const Status error = loadFromFile(storagePath);
    if (!error) {
        return;
    }
    if (logError) {
        logError(kLoadFailed, error, std::source_location::current());
    } else {
        LogLine(kLoadFailed, error->text);
    }
}

Status Settings::loadFromFile(const std::string& path) {
    Result<FileContent> content = ReadRegularFile(path);
    if (!content) {
        FileFacts facts;
        if (FactsOf(path, facts) == ENOENT) {
            return MakeFolders(FolderOf(path));
        }
        return content.error();
    }
    return DecodeSettingsSchema(content->view(), sharedSettings);
}

Status Settings::save() const {
    return saveToFile(storagePath);
}

Status Settings::saveToFile(const std::string& path) const {
    if (Status error = MakeFolders(FolderOf(path))) {
        return error;
    }
    Result<std::string> text = EncodeSettingsSchema(sharedSettings);
    if (!text) {
        return text.error();
    }
    return ReplaceFile(path, *text);
}

Settings NewSettings(std::string storagePath, SettingsErrorLog logError) {
    Settings settings;
    settings.storagePath = std::move(storagePath);
    settings.logError = std::move(logError);
    settings.load();
    return settings;
}

}  // namespace vendlore
