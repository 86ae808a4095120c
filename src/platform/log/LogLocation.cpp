// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/log/LogLocation.h"

#include "core/files/Folders.h"
#include "core/files/UserFolders.h"
#include "core/log/LineLogger.h"
#include "core/log/LogFile.h"
#include "platform/system/SystemFolders.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {

// Works out the log file's path from the environment and the application identifier, then opens
// that file and hands it to the line logger. For appId "a.b" the path ends in
// "/vendlore/a.b/vendlore.log".
std::string LogFilePathFor(std::string_view home, std::string_view xdgStateHome,
                           std::string_view appId) {
    return LogBaseFolderFor(home, xdgStateHome) + "/vendlore/" + std::string(appId) +
           "/vendlore.log";
}

std::string LogFilePath() {
    return LogFilePathFor(EnvironmentValue("HOME"), EnvironmentValue("XDG_STATE_HOME"),
                          build::kAppId);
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
    // The parent of the application's folder comes first, then that folder; the base folder above
    // them is left alone. A folder that cannot be closed costs one log line, and the log file is
    // still used.
    for (const std::string& folder : {FolderOf(appFolder), appFolder}) {
        if (Status error = MakePrivate(folder)) {
            LogLine("Log file:", error->text);
        }
    }
    SetLogFile(std::move(file.value()));
}

}  // namespace vendlore
