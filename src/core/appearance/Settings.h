// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/appearance/SettingsSchema.h"

namespace vendlore {

// Receives load()'s failures: the reason, the error as its cause and where it was reported.
using SettingsErrorLog =
    std::function<void(std::string_view reason, const Status& cause, std::source_location where)>;

// The file-facing state of one appearance editor: the record and the file it comes from and
// goes back to. The editor window keeps its own widgets beside one of these.
struct Settings {
    SettingsSchema sharedSettings;
    std::string storagePath;
    SettingsErrorLog logError;  // when empty, failures become plain log lines

    // Reads storagePath into the record. A failure is logged; the record keeps whatever the
    // reading left in it.
    void load();
    // A missing file only creates its folder (mode 0700); the record stays as it is.
    Status loadFromFile(const std::string& path);
    Status save() const;
    // Creates the folder (0700), then replaces the file by renaming a complete new file over
    // it: a crash or a full disk leaves the old content, never a part of the new one. Temporary
    // files such a crash left behind are removed once they are a minute old.
    Status saveToFile(const std::string& path) const;
};

// A Settings at the defaults for `storagePath`, loaded from it.
Settings NewSettings(std::string storagePath, SettingsErrorLog logError = {});

}  // namespace vendlore
