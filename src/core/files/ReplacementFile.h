// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"

namespace vendlore {

// A new file written beside `path` and renamed over it by Commit(), so readers see the old file
// or the whole new one. What stands at `path` is replaced, never written through: a symbolic
// link there becomes a regular file and the file it named stays as it was. Anything else that is
// not a regular file (a folder, a FIFO, a device, a socket) is refused, before a byte is written
// and again before the rename. Every error names `path`, never the temporary file, which goes
// away when the object is dropped without a commit.
class ReplacementFile {
public:
    struct Options {
        // The temporary file is `path` + this + "<process id>-<counter>".
        std::string_view temporaryTag = ".tmp-";
        // A hidden temporary file: "." goes before the file name, out of the user's listings.
        bool hiddenTemporary = false;
        // A regular file that is replaced hands its permission bits on; else the new file gets
        // `createMode` less the umask.
        bool keepMode = false;
        unsigned createMode = 0666;
        // Permission bits the new file gets whatever the umask and the file it replaces.
        std::optional<unsigned> exactMode{};
    };

    static Result<ReplacementFile> Create(const std::string& path, const Options& options);
    static Result<ReplacementFile> Create(const std::string& path) { return Create(path, {}); }

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    Status Write(std::string_view bytes);
    // Synced to disk, closed and renamed over the path; the object is done with afterwards.
    Status Commit();

private:
    ReplacementFile(std::string path, std::string temporary, int fd)
        : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}

    void Discard();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};

// The file a rewrite of a settings file at `path` replaces: the file a symbolic link there names
// (so a link the user made keeps working), else `path` itself.
std::string LinkedFileOf(const std::string& path);

// Writes `bytes` as the whole new content of `path` through a ReplacementFile.
Status ReplaceFileContent(const std::string& path, std::string_view bytes,
                          const ReplacementFile::Options& options);

}  // namespace vendlore
