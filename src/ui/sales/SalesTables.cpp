// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesTables.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include "ui/sales/SalesNumbers.h"

namespace vendlore {
namespace {

// Builds the sales tables and fills the two totals models. Each totals cell holds two values: the
// text to show, and a key under Qt::UserRole that the proxy sorts by. ShowItems() and ShowBuyers()
// write to the source model, while the view sees it through the proxy, so sorting does not change
// the order of the source rows. The order of cells in a row must match the header labels and the
// column numbers used for sorting.
QStandardItem* TextCell(const std::string& text) {
    auto* cell = new QStandardItem(QString::fromStdString(text));
    cell->setData(QString::fromStdString(text).toCaseFolded(), Qt::UserRole);
    return cell;
}

// Sorted by `order`, exact where a double would round large sums together.
QStandardItem* NumberCell(Gold order, const QString& shown) {
    auto* cell = new QStandardItem(shown);
    cell->setData(SortKey(order), Qt::UserRole);
    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

}  // namespace

QTableView* MakeSalesTable(const QString& objectName, const QString& accessibleName) {
    auto* view = new QTableView;
    view->setObjectName(objectName);
    view->setAccessibleName(accessibleName);
    view->setSortingEnabled(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    // Rows cannot be resized by hand or by their content, which spares the view from measuring
    // them in a long table.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

// A sortable table of totals: the proxy sorts by each cell's number or folded text.
QTableView* MakeTotalsTable(QStandardItemModel* model, const QString& objectName,
                            const QString& accessibleName) {
    // The view does not own the model it is given, so the proxy is made a child of the source
    // model and is deleted with it.
    auto* sorted = new QSortFilterProxyModel(model);
    sorted->setSourceModel(model);
    sorted->setSortRole(Qt::UserRole);
    QTableView* view = MakeSalesTable(objectName, accessibleName);
    view->setModel(sorted);
    view->horizontalHeader()->setStretchLastSection(false);
    // The first column, the item's or buyer's name, takes the spare width; the last one would
    // otherwise be able to claim it too.
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return view;
}

QStandardItemModel* MakeItemsModel(QObject* parent) {
    auto* model = new QStandardItemModel(parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Receipts"),
                                      QStringLiteral("Quantity"), QStringLiteral("Gold"),
                                      QStringLiteral("Average Gold per Item")});
    return model;
}

QStandardItemModel* MakeBuyersModel(QObject* parent) {
    auto* model = new QStandardItemModel(parent);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("Buyer"), QStringLiteral("Receipts"), QStringLiteral("Gold")});
    return model;
}

void ShowItems(QStandardItemModel& model, QTableView& view, const std::vector<ItemTotal>& items) {
    // Removing the rows keeps the header labels, which clear() would delete as well.
    model.removeRows(0, model.rowCount());
    for (const ItemTotal& item : items) {
        // The average's key is worked out in hundredths, so that averages differing only after the
        // decimal point still sort apart: 1000 gold for 3 items divides 100000 by 3, about 33333.
        // Its text is made separately from the same two figures.
        model.appendRow({TextCell(item.item), NumberCell(item.receipts, Grouped(item.receipts)),
                         NumberCell(item.quantity, Grouped(item.quantity)),
                         NumberCell(item.gold, Grouped(item.gold)),
                         NumberCell(RoundedQuotient(item.gold * 100, item.quantity),
                                    AverageText(item.gold, item.quantity))});
    }
    // Column 3 is Gold. Sorting through the view also sets the header's arrow, and each refill
    // returns to this order.
    view.sortByColumn(3, Qt::DescendingOrder);
}

void ShowBuyers(QStandardItemModel& model, QTableView& view,
                const std::vector<BuyerTotal>& buyers) {
    model.removeRows(0, model.rowCount());
    for (const BuyerTotal& buyer : buyers) {
        model.appendRow({TextCell(buyer.buyer), NumberCell(buyer.receipts, Grouped(buyer.receipts)),
                         NumberCell(buyer.gold, Grouped(buyer.gold))});
    }
    // Gold is column 2 here, as buyers have no quantity column.
    view.sortByColumn(2, Qt::DescendingOrder);
}

}  // namespace vendlore
