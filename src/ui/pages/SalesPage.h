#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "core/history/SalesHistory.h"
#include "ui/pages/Page.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

namespace vendlore {

class FlowLayout;
class SalesBanners;
class SalesChart;
class SalesSelectionBar;
class SalesStatePanel;
class SalesTableModel;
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
    QWidget* buildContent();
    FlowLayout* buildSummaryRow();
    QSplitter* buildResults();
    void fitColumns();
    QWidget* buildEmptyPanel();
    void fitToFont();

    void rememberChoices();
    void refresh();
    void folderMayHaveChanged();
    bool firstReadUnderWay() const;
    void showSnapshot(SalesSnapshot snapshot);
    void showSummary(const QString& text);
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
    std::optional<bool> anyStored_;  // unknown until the first answer
    bool scanAnswerDue_ = false;     // a scan ended and the page has not yet read what it stored
    uint64_t asked_ = 0;             // the newest selection asked for; older answers are dropped
    bool readUnderWay_ = false;
    bool readAgain_ = false;
    bool scanAsked_ = false;
    std::optional<SalesFilter> shownFilter_;
    // The stored mail folder of the newest read asked for and of the one shown, and whether that
    // one had been read whole: until then its first reading is under way.
    std::optional<std::string> askedFolder_;
    std::optional<std::string> shownFolder_;
    bool shownFolderRead_ = true;

    SalesBanners* banners_;
    QStackedWidget* stack_;
    SalesSelectionBar* selection_;
    // Results.
    QLabel* summary_;
    QLabel* scanNote_;
    QProgressBar* scanBar_;
    QLabel* exportNote_;
    SalesChart* chart_;
    SalesTableModel* model_;
    QTableView* table_;
    QStandardItemModel* items_;
    QStandardItemModel* buyers_;
    QTableView* itemsView_;
    QTableView* buyersView_;
    QPushButton* export_;
    QPushButton* forget_;
    SalesStatePanel* emptyPanel_;
};

}  // namespace vendlore
