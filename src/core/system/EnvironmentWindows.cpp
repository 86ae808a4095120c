// SPDX-License-Identifier: GPL-3.0-or-later

#include <windows.h>

#include <mutex>
#include <set>
#include <string>

#include "core/files/UserFolders.h"

// getenv gives the ANSI code page's bytes, which cannot hold every user's profile path: the
// wide value is read and kept in UTF-8, each distinct value once, for the views handed out to
// stay valid.
namespace vendlore {
namespace {

std::string Utf8(const wchar_t* wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<size_t>(length - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

std::string_view EnvironmentValue(const char* name) {
    static std::mutex mutex;
    static std::set<std::string> values;
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    const std::lock_guard lock(mutex);
    const wchar_t* value = ::_wgetenv(wideName.c_str());
    return value != nullptr ? *values.insert(Utf8(value)).first : std::string_view();
}

}  // namespace vendlore
