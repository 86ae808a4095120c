// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vendlore {

// Which of a folder's entries a watch reports, by name as the file system spells it (bytes,
// letter case as given).
struct EntryFilter {
    // Every entry whose name ends in `suffix` (".txt").
    static EntryFilter EndingIn(std::string suffix) { return {std::move(suffix), false}; }
    // The one entry of this name.
    static EntryFilter Named(std::string name) { return {std::move(name), true}; }

    bool matches(std::string_view name) const {
        return wholeName ? name == text : !name.empty() && name.ends_with(text);
    }

    std::string text;
    bool wholeName = false;
};

}  // namespace vendlore
