#include "platform/appearance/AppearanceSettings.h"

#include <cstdlib>
#include <initializer_list>

#include "platform/log/ErrorLog.h"
#include "platform/system/SystemFolders.h"

namespace vendlore {
namespace {

// Joins with "/", skipping empty parts and the slashes a part already ends with.
std::string JoinPath(std::initializer_list<std::string_view> parts) {
    std::string path;
    for (std::string_view part : parts) {
        if (part.empty()) {
            continue;
        }
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        path += part;
    }
    return path;
}

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string AppearanceSettingsPathFor(SettingsLocation rule, std::string_view home,
                                      std::string_view xdgConfigHome) {
    if (rule == SettingsLocation::MacPreferences) {
        return JoinPath({home, "Library", "Preferences", kAppearanceFolderName, "settings.json"});
    }
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/') {
        return JoinPath({xdgConfigHome, kAppearanceFolderName, "settings.json"});
    }
    return JoinPath({home, ".config", kAppearanceFolderName, "settings.json"});
}

std::string AppearanceSettingsPath() {
    return AppearanceSettingsPathFor(AppearanceSettingsRule(), Environment("HOME"),
                                     Environment("XDG_CONFIG_HOME"));
}

Settings NewSettings() {
    return NewSettings(AppearanceSettingsPath(),
                       [](std::string_view reason, const Status& cause,
                          std::source_location where) { LogToolkitError(reason, cause, where); });
}

}  // namespace vendlore
