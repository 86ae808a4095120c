// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/sales/SalesTableModel.h"

class QFont;
class QObject;
class QSplitter;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace vendlore {

class SalesChart;
struct SalesTops;

// What the Sales page shows of its receipts: the chart above a tab each for the receipts, the
// top items and the top buyers. The widgets belong to the splitter, the models to their parent.
struct SalesResults {
    QSplitter* split = nullptr;
    SalesChart* chart = nullptr;
    QTabWidget* tabs = nullptr;
    SalesTableModel* receipts = nullptr;
    QTableView* receiptsView = nullptr;
    QStandardItemModel* items = nullptr;
    QTableView* itemsView = nullptr;
    QStandardItemModel* buyers = nullptr;
    QTableView* buyersView = nullptr;
};

// The receipts' rows come in blocks from `requestBlock`; the newest come first.
SalesResults BuildSalesResults(SalesTableModel::RequestBlock requestBlock, QObject* modelsParent);
// Sizes that follow the text size.
void FitResultsToFont(const SalesResults& results, const QFont& font);
void ShowTops(const SalesResults& results, const SalesTops& tops);
// Empties the receipts and the top lists.
void ClearResults(const SalesResults& results);

}  // namespace vendlore
