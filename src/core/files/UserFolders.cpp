#include "core/files/UserFolders.h"

#include <cstdlib>

namespace vendlore {
namespace {

// "/" becomes the empty text, so that appending "/name" gives no doubled slash.
std::string WithoutTrailingSlashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

}  // namespace

std::string_view EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string UnderHome(std::string_view home, std::string_view rest) {
    return home.empty() ? std::string(rest)
                        : WithoutTrailingSlashes(home) + "/" + std::string(rest);
}

std::string XdgBaseFolder(std::string_view home, std::string_view xdgValue,
                          std::string_view underHome) {
    if (!xdgValue.empty() && xdgValue.front() == '/') {
        return WithoutTrailingSlashes(xdgValue);
    }
    return UnderHome(home, underHome);
}

}  // namespace vendlore
