// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesResults.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "core/history/HistorySnapshot.h"
#include "ui/sales/SalesChart.h"
#include "ui/sales/SalesColumns.h"
#include "ui/sales/SalesTables.h"

namespace vendlore {

namespace {

constexpr int kChartLines = 8;  // the chart's least height, in lines of text

QTabWidget* BuildTabs(const SalesResults& results) {
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("salesTabs"));
    tabs->setAccessibleName(QStringLiteral("Receipts and top lists"));
    tabs->setDocumentMode(true);
    // Every tab whole at every scale: the page is as wide as the three of them.
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->tabBar()->setElideMode(Qt::ElideNone);
    tabs->addTab(results.receiptsView, QStringLiteral("&Receipts"));
    tabs->addTab(results.itemsView, QStringLiteral("Top &Items"));
    tabs->addTab(results.buyersView, QStringLiteral("Top &Buyers"));
    return tabs;
}

// Columns wide enough for what they usually hold and for their title with its sort arrow; the
// numbers widen to what they show, and the item takes the room the others leave.
void FitColumns(const SalesResults& results) {
    const auto sample = [](const char* text) { return QString::fromUtf8(text); };
    new ColumnFit(results.receiptsView, static_cast<int>(SalesColumn::Item),
                  {{0, sample("\u2248 2024-12-31 23:59")},
                   {1, sample("Masterwork Healing Potion")},
                   {2, sample("9,999"), true},
                   {3, sample("9,999,999"), true},
                   {4, sample("Bought")},
                   {5, sample("Anonymous Buyer")},
                   {6, sample("Anonymous Buyer")},
                   {7, sample("Owl's Head, Stall 12")},
                   {8, sample("2024-12-31 vendor mail.txt")}});
    new ColumnFit(results.itemsView, 0,
                  {{0, sample("Masterwork Healing Potion")},
                   {1, {}, true},
                   {2, {}, true},
                   {3, {}, true},
                   {4, {}, true}});
    new ColumnFit(results.buyersView, 0,
                  {{0, sample("Anonymous Buyer")}, {1, {}, true}, {2, {}, true}});
}

}  // namespace

SalesResults BuildSalesResults(SalesTableModel::RequestBlock requestBlock, QObject* modelsParent) {
    SalesResults results;
    results.chart = new SalesChart;
    // Nothing in the chart takes input: no part of it is a stop in the page's focus chain.
    for (QWidget* part : results.chart->findChildren<QWidget*>()) {
        part->setFocusPolicy(Qt::NoFocus);
    }
    results.receipts = new SalesTableModel(std::move(requestBlock), modelsParent);
    results.receiptsView =
        MakeSalesTable(QStringLiteral("receiptsTable"), QStringLiteral("Receipts"));
    results.receiptsView->setModel(results.receipts);
    // newest first
    results.receiptsView->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);

    results.items = MakeItemsModel(modelsParent);
    results.buyers = MakeBuyersModel(modelsParent);
    results.itemsView =
        MakeTotalsTable(results.items, QStringLiteral("topItems"), QStringLiteral("Top items"));
    results.buyersView =
        MakeTotalsTable(results.buyers, QStringLiteral("topBuyers"), QStringLiteral("Top buyers"));
    results.tabs = BuildTabs(results);

    results.split = new QSplitter(Qt::Vertical);
    results.split->setObjectName(QStringLiteral("salesSplit"));
    results.split->setChildrenCollapsible(false);
    results.split->addWidget(results.chart);
    results.split->addWidget(results.tabs);
    results.split->setStretchFactor(0, 1);
    results.split->setStretchFactor(1, 1);
    FitColumns(results);
    return results;
}

void FitResultsToFont(const SalesResults& results, const QFont& font) {
    const QFontMetrics metrics(font);
    results.chart->setMinimumHeight(kChartLines * metrics.lineSpacing());
    const int rowHeight = metrics.height() + metrics.height() / 3;
    for (QTableView* view : {results.receiptsView, results.itemsView, results.buyersView}) {
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
    }
    // The tabs, the column titles and a few rows stay in view at every scale: the page scrolls
    // for them rather than squeezing the tabs under the chart.
    results.tabs->setMinimumHeight(results.tabs->tabBar()->sizeHint().height() + 5 * rowHeight);
}

void ShowTops(const SalesResults& results, const SalesTops& tops) {
    ShowItems(*results.items, *results.itemsView, tops.items);
    ShowBuyers(*results.buyers, *results.buyersView, tops.buyers);
}

void ClearResults(const SalesResults& results) {
    results.receipts->setIds({});
    results.items->removeRows(0, results.items->rowCount());
    results.buyers->removeRows(0, results.buyers->rowCount());
}

}  // namespace vendlore
