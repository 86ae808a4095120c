#include "core/appearance/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "core/files/Folders.h"
#include "core/files/LocalFile.h"
#include "core/log/LineLogger.h"

namespace vendlore {
namespace {

constexpr std::string_view kLoadFailed = "Settings load error:";
constexpr std::chrono::seconds kStaleTemporaryAge{60};

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a rewrite must replace: a symbolic link keeps pointing at the file it names.
std::string ReplacementTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// Writes `bytes` to a new file beside `path`, then renames it over `path`, so readers see the
// old content or the new, never a part. A new file gets mode 0644 (less the umask); a file
// that is replaced keeps its mode.
Status ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::string target = ReplacementTarget(path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // A FIFO or a device (a link to /dev/null, say) is no file of ours to replace.
    if (replacing && !S_ISREG(old.st_mode)) {
        return Error{target + ": not a regular file"};
    }

    // A crash between writing and renaming leaves a temporary file; one old enough to belong to
    // no save still going on is removed now.
    // Built by appending: GCC 12 at -O3 takes "." + name + ... for an overlapping copy.
    std::string temporaryPrefix(".");
    temporaryPrefix.append(NameOf(target)).append(".tmp-");
    RemoveStaleFiles(FolderOf(target), temporaryPrefix, kStaleTemporaryAge);

    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = FolderOf(target) + "/" + temporaryPrefix + std::to_string(random());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return SystemError("open", temporary, errno);
        }
    }
    if (fd < 0) {
        return SystemError("open", temporary, EEXIST);
    }
    const auto fail = [&](std::string_view operation, int code) -> Status {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temporary.c_str());
        return SystemError(operation, path, code);
    };
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
        return fail("chmod", errno);
    }
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t count = ::write(fd, rest.data(), rest.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("write", errno);
        }
        rest.remove_prefix(static_cast<size_t>(count));
    }
    // On disk before the rename, or a crash could leave the new name with no content.
    if (::fsync(fd) != 0) {
        return fail("sync", errno);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        return fail("close", errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail("rename", errno);
    }
    return std::nullopt;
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
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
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
