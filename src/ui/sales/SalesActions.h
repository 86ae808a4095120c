// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <functional>

#include "core/history/HistoryTypes.h"

class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace vendlore {

class SalesHistoryService;

// Asks where an export goes, starting at "sales-<today>.csv" in the home folder; `chosen`
// receives the path while `page` lives.
void ChooseExportFile(QWidget* page, std::function<void(const QString&)> chosen);

// What an export or a forget shows while it runs, and what its answer waits for.
struct SalesActionControls {
    QObject* receiver;  // answers are dropped once it is gone
    QWidget* window;    // errors are shown over it
    QPushButton* button;
    QLabel* note = nullptr;  // the export's progress and result
};

// Writes the receipts of `filter` to `path` on the archive's worker; the button is disabled and
// the note says so meanwhile.
void WriteExport(const SalesActionControls& controls, SalesHistoryService& sales,
                 const SalesFilter& filter, const QString& path);

// Asks whether to delete every stored receipt and, once confirmed, has `sales` forget them.
void AskToForget(const SalesActionControls& controls, SalesHistoryService* sales);

}  // namespace vendlore
