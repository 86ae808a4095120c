#include "core/files/MoveAside.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vendlore {
namespace {

constexpr int kMostNames = 1000;

// Whatever stands there, a dangling link included, takes the name.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string LocalStamp(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

Result<std::string> MoveAside(const std::string& path, std::time_t when,
                              std::initializer_list<std::string_view> companions) {
    const std::string base = path + ".damaged-" + LocalStamp(when);
    for (int attempt = 1; attempt <= kMostNames; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (Exists(target)) {
            continue;
        }
        if (std::rename(path.c_str(), target.c_str()) != 0) {
            return Error{"cannot move " + path + " to " + target + ": " + std::strerror(errno)};
        }
        for (std::string_view suffix : companions) {
            const std::string companion = path + std::string(suffix);
            if (Exists(companion)) {
                std::rename(companion.c_str(), (target + std::string(suffix)).c_str());
            }
        }
        return target;
    }
    return Error{"cannot move " + path + " aside: every name is taken"};
}

}  // namespace vendlore
