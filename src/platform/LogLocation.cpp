#include "platform/LogLocation.h"

#include <QtGlobal>

#include <cstdlib>

#include "core/files/Folders.h"
#include "core/log/LineLogger.h"
#include "core/log/LogFile.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "/" becomes the empty text, so that appending "/name" gives no doubled slash.
std::string WithoutTrailingSlashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// An empty home makes the path relative to the working directory.
std::string UnderHome(std::string_view home, std::string_view rest) {
    return home.empty() ? std::string(rest)
                        : WithoutTrailingSlashes(home) + "/" + std::string(rest);
}

}  // namespace

std::string LogFilePathFor(std::string_view home, std::string_view xdgStateHome,
                           std::string_view appId) {
    std::string base;
#ifdef Q_OS_MACOS
    (void)xdgStateHome;
    base = UnderHome(home, "Library/Logs");
#else
    // The XDG rules ignore a relative XDG_STATE_HOME.
    if (!xdgStateHome.empty() && xdgStateHome.front() == '/') {
        base = WithoutTrailingSlashes(xdgStateHome);
    } else {
        base = UnderHome(home, ".local/state");
    }
#endif
    return base + "/vendlore/" + std::string(appId) + "/vendlore.log";
}

std::string LogFilePath() {
    return LogFilePathFor(Environment("HOME"), Environment("XDG_STATE_HOME"), build::kAppId);
}

void StartLogFile(const std::string& path) {
    Result<std::unique_ptr<LogFile>> file = LogFile::Open(path);
    if (!file) {
        LogLine("Log file not written:", file.error().text);
        return;
    }
    // Lines name the mail folder and the files uploaded: folders an older run left open to
    // others are closed.
    const std::string appFolder = FolderOf(path);
    for (const std::string& folder : {FolderOf(appFolder), appFolder}) {
        if (Status error = MakePrivate(folder)) {
            LogLine("Log file:", error->text);
        }
    }
    SetLogFile(std::move(file.value()));
}

}  // namespace vendlore
