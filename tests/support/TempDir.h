// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vendlore::test {

// A path in the file layer's UTF-8 (a plain string is the ANSI code page's on Windows).
std::filesystem::path Utf8Path(const std::string& path);

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object ends.
// File names are relative to the folder and may hold subfolders ("a/b.txt").
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "vendlore-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    // Absolute path of `name` inside the folder (the file need not exist).
    std::string Path(std::string_view name) const;
    // Writes `bytes` to `name` (creating subfolders, replacing an old file); returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    // The whole content of `name`; throws std::runtime_error if it cannot be read.
    std::string Read(std::string_view name) const;

private:
    std::string path_;
};

}  // namespace vendlore::test
