// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/history/SalesHistory.h"
#include "ui/pages/Page.h"
#include "ui/sales/FolderReading.h"
#include "ui/sales/SalesResults.h"
#include "ui/sales/SalesSummaryRow.h"

class QLabel;
class QStackedWidget;

namespace vendlore {

class SalesBanners;
class SalesHistoryService;
class SalesSelectionBar;
class SalesStatePanel;
struct SalesSnapshot;

// The sales page: the player's own receipts from the archive, chosen by period, order type and
// text, as a summary, a chart of gold over time, the receipts themselves and the best items and
// buyers. Everything is read on the archive's workers; the page only ever waits for answers.
QWidget* salesScreen(const PageContext& context);

class SalesPage : public QWidget {
    Q_OBJECT

public:
    explicit SalesPage(PageContext context, QWidget* parent = nullptr);

    // The selection as the controls show it now: the stored mail folder's receipts unless every
    // folder is chosen.
    SalesFilter filter() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void followArchive(SalesHistoryService& sales);
    QWidget* buildContent();
    QWidget* buildEmptyPanel();
    void fitToFont();

    void rememberChoices();
    void refresh();
    void snapshotAnswered(uint64_t asked, Result<SalesSnapshot> snapshot);
    void folderMayHaveChanged();
    void showSnapshot(SalesSnapshot snapshot);
    void readTops(const SalesFilter& filter);
    void requestBlock(uint64_t generation, int block, std::vector<int64_t> ids);
    void scanStarted();
    void scanProgressed(qint64 done, qint64 total);
    void scanFinished(bool changed);
    void forgotten();
    void showNotice();
    void showState();

    void exportSelection();
    void writeExport(const QString& path);
    void askToForget();

    PageContext context_;
    FolderReading reading_;
    uint64_t asked_ = 0;  // the newest selection asked for; older answers are dropped
    bool readUnderWay_ = false;
    bool readAgain_ = false;
    bool scanAsked_ = false;
    std::optional<SalesFilter> shownFilter_;

    SalesBanners* banners_;
    QStackedWidget* stack_;
    SalesSelectionBar* selection_;
    SalesSummaryRow summaryRow_;
    QLabel* exportNote_;
    SalesResults results_;
    SalesStatePanel* emptyPanel_;
};

}  // namespace vendlore
