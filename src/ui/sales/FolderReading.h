// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ui/sales/SalesStatePanel.h"

namespace vendlore {

class Preferences;
class SalesHistoryService;
struct SalesSnapshot;

// What the Sales page knows of the archive's answers for the stored mail folder: whether it
// holds any receipts, whether a finished scan's are still to be read, and whether the folder
// shown had been read whole. Until then its first reading is under way and no figures are its
// own yet.
class FolderReading {
public:
    // A read is asked for `folder`, the stored mail folder now.
    void asked(std::optional<std::string> folder) { askedFolder_ = std::move(folder); }
    const std::optional<std::string>& askedFolder() const { return askedFolder_; }

    void shown(const SalesSnapshot& snapshot);
    void readFailed();
    // A scan ended; true when the page is to read what it stored, and until it has, still
    // reading rather than empty.
    bool scanFinished(bool changed);
    void forgotten();

    SalesPageState state(const SalesHistoryService* sales, const Preferences* preferences) const;

private:
    bool firstReadUnderWay(const SalesHistoryService* sales) const;

    std::optional<bool> anyStored_;  // unknown until the first answer
    bool scanAnswerDue_ = false;     // a scan ended and the page has not yet read what it stored
    // The stored mail folder of the newest read asked for and of the one shown, and whether that
    // one had been read whole.
    std::optional<std::string> askedFolder_;
    std::optional<std::string> shownFolder_;
    bool shownFolderRead_ = true;
};

}  // namespace vendlore
