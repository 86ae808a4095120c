// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/MachineId.h"

#include <string>

#include "core/files/LocalFile.h"

#include "platform/system/MachineIdSource.h"

namespace vendlore {
namespace {

// Returns the trimmed content of the first file that can be read, even if it is empty. The second
// path is tried only when reading the first fails.
Result<std::string> ReadMachineIdFile() {
    std::string firstError;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        Result<FileContent> content = ReadWholeFile(path);
        if (content) {
            return std::string(TrimMachineId(content->view()));
        }
        // If both fail, the error names the preferred file's problem, not the fallback's.
        if (firstError.empty()) {
            firstError = content.error().text;
        }
    }
    return MachineIdSourceError(firstError);
}

}  // namespace

Result<std::string> ReadMachineId() {
    return ReadMachineIdFile();
}

}  // namespace vendlore
