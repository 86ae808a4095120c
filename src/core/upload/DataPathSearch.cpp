// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/upload/DataPathSearch.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/AbortSignal.h"
#include "core/upload/MailFolder.h"

namespace vendlore {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 throughout; the narrow path functions would take the system's code page on
// Windows.
fs::path FromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string ToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsFolder(const fs::path& path) {
    // With an error code nothing is thrown: a missing or unreadable path simply counts as no
    // folder.
    std::error_code error;
    return fs::is_directory(path, error);
}

// One search over all places. lookBelow expands a place into real folders, lookIn walks each of
// them depth first, and note records those that hold the mail sub-path. The folder count, the
// deadline and the set of seen mail folders are shared by all places, so an object serves a single
// search, and found() moves the result out at its end.
class Search {
public:
    Search(const DataPathSearchLimits& limits, const AbortSignal* abort)
        : limits_(limits),
          abort_(abort),
          deadline_(std::chrono::steady_clock::now() + limits.time) {}

    void lookBelow(const DataPlace& place) {
        if (!FromUtf8(place.folder).is_absolute()) {
            return;  // an unset variable left it relative to the working folder
        }
        for (const fs::path& folder : expand(place.folder)) {
            lookIn(folder, place.depth);
        }
    }

    DataPathsFound found() && { return std::move(found_); }

private:
    // Once a limit or an abort is noticed, complete stays false and every later call answers true,
    // which unwinds the whole walk while keeping what was found. With a limit of 1 folder, the
    // first listing is made, but none of the folders it returned is looked at.
    bool stopped() {
        if (found_.complete &&
            (folders_ >= limits_.folders || std::chrono::steady_clock::now() >= deadline_ ||
             (abort_ != nullptr && abort_->aborted()))) {
            found_.complete = false;
        }
        return !found_.complete;
    }

    // The folders right inside `folder`, by name; hidden ones left out, as no game hides its
    // data path.
    std::vector<fs::path> subFolders(const fs::path& folder) {
        std::vector<fs::path> inside;
        if (stopped()) {
            return inside;
        }
        // Counted before the listing is tried, so a folder that cannot be opened uses up the limit
        // too.
        ++folders_;
        std::error_code error;
        // An error midway ends the loop; the entries gathered until then are kept.
        for (fs::directory_iterator
                 it(folder, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            const std::u8string name = it->path().filename().u8string();
            if (!name.empty() && name.front() != u8'.' && IsFolder(it->path())) {
                inside.push_back(it->path());
            }
        }
        // Directory order is unspecified. Sorting settles which path is reported for a folder
        // reached twice.
        std::sort(inside.begin(), inside.end());
        return inside;
    }

    // Every folder the place names, its "*" elements standing for each folder at that level.
    std::vector<fs::path> expand(const std::string& place) {
        std::vector<fs::path> folders{fs::path()};
        for (const fs::path& element : FromUtf8(place)) {
            std::vector<fs::path> next;
            for (const fs::path& folder : folders) {
                if (element == "*") {
                    const std::vector<fs::path> inside = subFolders(folder);
                    next.insert(next.end(), inside.begin(), inside.end());
                } else {
                    // A named element is appended unchecked, so a hidden folder such as ".wine" is
                    // reached when the place spells it out.
                    next.push_back(folder / element);
                }
            }
            folders = std::move(next);
        }
        // Drops the paths whose named elements do not exist.
        std::erase_if(folders, [](const fs::path& folder) { return !IsFolder(folder); });
        return folders;
    }

    // `folder` and the folders up to `depth` levels below it.
    void lookIn(const fs::path& folder, int depth) {
        if (stopped()) {
            return;
        }
        note(folder);
        if (depth <= 0) {
            return;
        }
        // With depth 2 this reaches children at depth 1 and grandchildren at depth 0, which are
        // noted but not listed.
        for (const fs::path& inside : subFolders(folder)) {
            lookIn(inside, depth - 1);
        }
    }

    void note(const fs::path& dataPath) {
        // Joined as text because kMailSubPath begins with "/": the path operator would take it as
        // absolute and discard the data path.
        const fs::path mail = FromUtf8(ToUtf8(dataPath) + std::string(kMailSubPath));
        if (!IsFolder(mail)) {
            return;
        }
        std::error_code error;
        const fs::path real = fs::canonical(mail, error);
        // Duplicates are judged by the mail folder with its links resolved, or by its plain path
        // if resolving fails.
        if (seen_.insert(error ? mail : real).second) {
            found_.dataPaths.push_back(ToUtf8(dataPath));
        }
    }

    const DataPathSearchLimits limits_;
    const AbortSignal* abort_;
    const std::chrono::steady_clock::time_point deadline_;
    std::size_t folders_ = 0;
    std::set<fs::path> seen_;
    DataPathsFound found_;
};

}  // namespace

DataPathsFound FindDataPaths(const std::vector<DataPlace>& places,
                             const DataPathSearchLimits& limits, const AbortSignal* abort) {
    Search search(limits, abort);
    for (const DataPlace& place : places) {
        search.lookBelow(place);
    }
    return std::move(search).found();
}

}  // namespace vendlore
