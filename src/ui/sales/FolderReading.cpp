// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/FolderReading.h"

#include "core/history/HistorySnapshot.h"
#include "services/history/SalesHistoryService.h"

namespace vendlore {

void FolderReading::shown(const SalesSnapshot& snapshot) {
    anyStored_ = snapshot.anyStored;
    scanAnswerDue_ = false;
    shownFolder_ = snapshot.folder;
    shownFolderRead_ = !snapshot.folder || snapshot.folders.readWhole;
}

void FolderReading::readFailed() {
    scanAnswerDue_ = false;
    anyStored_ = anyStored_.value_or(false);
}

bool FolderReading::scanFinished(bool changed) {
    // A first reading that found nothing new still ends: the folder is read whole now.
    if (changed || anyStored_ != true || !shownFolderRead_) {
        // Until the archive answers, what the scan found is unknown: still reading, not empty.
        scanAnswerDue_ = true;
        return true;
    }
    return false;
}

void FolderReading::forgotten() {
    anyStored_ = false;
    scanAnswerDue_ = false;
}

SalesPageState FolderReading::state(const SalesHistoryService* sales,
                                    const Preferences* preferences) const {
    return ChooseSalesState(sales, preferences, anyStored_, scanAnswerDue_,
                            firstReadUnderWay(sales));
}

// While the stored mail folder is first read, or the archive has not yet answered for a folder
// chosen since, no figures are its own yet.
bool FolderReading::firstReadUnderWay(const SalesHistoryService* sales) const {
    if (sales == nullptr || !anyStored_) {
        return false;
    }
    if (sales->StoredFolder() != shownFolder_) {
        return true;
    }
    return !shownFolderRead_ && (sales->scanning() || scanAnswerDue_);
}

}  // namespace vendlore
