// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <vector>

#include "core/history/SalesHistory.h"

class QObject;
class QStandardItemModel;
class QTableView;

namespace vendlore {

// A read-only table of whole rows, sortable by a click on a column's title.
QTableView* MakeSalesTable(const QString& objectName, const QString& accessibleName);

// The top items and top buyers: a model each, and a table over it that sorts by the numbers
// (not by their grouped text).
QStandardItemModel* MakeItemsModel(QObject* parent);
QStandardItemModel* MakeBuyersModel(QObject* parent);
QTableView* MakeTotalsTable(QStandardItemModel* model, const QString& objectName,
                            const QString& accessibleName);
// Replaces the rows; the table shows most gold first until the user sorts otherwise.
void ShowItems(QStandardItemModel& model, QTableView& view, const std::vector<ItemTotal>& items);
void ShowBuyers(QStandardItemModel& model, QTableView& view, const std::vector<BuyerTotal>& buyers);

}  // namespace vendlore
