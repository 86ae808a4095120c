// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>

#include "core/Error.h"
#include "core/history/HistoryTypes.h"
#include "ui/sales/SalesPeriod.h"

namespace vendlore {

class Preferences;

// What the Sales page was last asked to show, kept while the client runs: the page is built
// anew each time it is chosen, and the mail folder may change meanwhile.
struct SalesChoices {
    OrderKind orders = OrderKind::Both;
    bool allFolders = false;  // every folder's receipts, not only the stored mail folder's
};

// The chosen period, kept in the preference store across starts.
struct ChosenPeriod {
    Period period = Period::Everything;
    QDate from{};  // a range's days; invalid: not chosen yet
    QDate to{};

    bool operator==(const ChosenPeriod&) const = default;
};

// What the store holds; the default for what it does not know.
ChosenPeriod LoadPeriod(const Preferences& preferences);
// Writes only what differs from the store.
Status SavePeriod(Preferences& preferences, const ChosenPeriod& period);

}  // namespace vendlore
