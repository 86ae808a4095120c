#include "ui/pages/SalesPage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"
#include "ui/sales/SalesActions.h"
#include "ui/sales/SalesChart.h"
#include "ui/sales/SalesColumns.h"
#include "ui/sales/SalesNumbers.h"
#include "ui/sales/SalesSelectionBar.h"
#include "ui/sales/SalesSnapshot.h"
#include "ui/sales/SalesStatePanel.h"
#include "ui/sales/SalesTableModel.h"
#include "ui/sales/SalesTables.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/VerticalScroll.h"

namespace vendlore {

namespace {

constexpr int kTopCount = 100;
constexpr int kChartLines = 8;  // the chart's least height, in lines of text

enum Page { kUnknownPage, kEmptyPage, kContentPage };

}  // namespace

QWidget* salesScreen(const PageContext& context) {
    return new SalesPage(context);
}

SalesPage::SalesPage(PageContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      banners_(new SalesBanners(this)),
      stack_(new QStackedWidget) {
    setObjectName(QStringLiteral("salesPage"));

    auto* unknown = new QWidget;  // until the archive first answers: nothing to flash
    stack_->insertWidget(kUnknownPage, unknown);
    stack_->insertWidget(kEmptyPage, buildEmptyPanel());
    // Large text makes the page taller than a screen: it scrolls rather than grow the window.
    stack_->insertWidget(kContentPage, new VerticalScroll(buildContent()));

    auto* stack = new QVBoxLayout(this);
    stack->addWidget(banners_->notice());
    stack->addWidget(banners_->readOnly());
    stack->addWidget(stack_, 1);
    fitToFont();
    selection_->restore(
        context_.preferences != nullptr ? LoadPeriod(*context_.preferences) : ChosenPeriod{},
        *context_.salesChoices);

    SalesHistoryService* sales = context_.sales;
    if (sales == nullptr) {
        showState();
        return;
    }
    connect(sales, &SalesHistoryService::scanStarted, this, &SalesPage::scanStarted);
    connect(sales, &SalesHistoryService::scanProgress, this, &SalesPage::scanProgressed);
    connect(sales, &SalesHistoryService::scanFinished, this, &SalesPage::scanFinished);
    connect(sales, &SalesHistoryService::noticeChanged, this, &SalesPage::showNotice);
    connect(sales, &SalesHistoryService::readOnlyChanged, this, &SalesPage::showNotice);
    connect(sales, &SalesHistoryService::forgotten, this, &SalesPage::forgotten);
    if (Preferences* preferences = context_.preferences) {
        connect(preferences, &Preferences::valueStored, this, [this](const QString& key) {
            if (key == kMailDirKey) {
                folderMayHaveChanged();
            }
        });
        connect(preferences, &Preferences::changed, this, &SalesPage::folderMayHaveChanged);
    }
    showNotice();
    // Then what came into the folder since the last scan: see refresh().
    refresh();
    if (sales->scanning()) {
        scanStarted();
    }
}

QWidget* SalesPage::buildContent() {
    selection_ = new SalesSelectionBar;
    connect(selection_, &SalesSelectionBar::changed, this, [this] {
        rememberChoices();
        refresh();
    });
    FlowLayout* summaryRow = buildSummaryRow();
    QSplitter* split = buildResults();

    exportNote_ = new QLabel;
    exportNote_->setObjectName(QStringLiteral("exportNote"));
    exportNote_->setTextFormat(Qt::PlainText);  // a path
    exportNote_->hide();

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(selection_);
    layout->addLayout(summaryRow);
    layout->addWidget(exportNote_);
    layout->addWidget(split, 1);
    return content;
}

// The summary line with the scan's progress and the export and forget buttons, which go below
// it when the page is too narrow for all of them.
FlowLayout* SalesPage::buildSummaryRow() {
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("salesSummary"));
    summary_->setAccessibleName(QStringLiteral("Summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setWordWrap(true);  // a narrow window shows it on two lines
    summary_->setSizePolicy(QSizePolicy::Expanding, summary_->sizePolicy().verticalPolicy());
    scanNote_ = new QLabel(QStringLiteral("Reading new mail\u2026"));
    scanNote_->setObjectName(QStringLiteral("scanNote"));
    scanNote_->hide();
    scanBar_ = new QProgressBar;
    scanBar_->setObjectName(QStringLiteral("scanProgress"));
    scanBar_->setAccessibleName(QStringLiteral("Reading new mail"));
    scanBar_->setTextVisible(false);
    scanBar_->setRange(0, 0);
    scanBar_->hide();
    export_ = new QPushButton(QStringLiteral("Export\u2026"));
    export_->setObjectName(QStringLiteral("exportButton"));
    export_->setAccessibleName(export_->text());
    export_->setAccessibleDescription(QStringLiteral("Save the shown receipts as a CSV file"));
    connect(export_, &QPushButton::clicked, this, &SalesPage::exportSelection);
    forget_ = new QPushButton(QStringLiteral("Forget History\u2026"));
    forget_->setObjectName(QStringLiteral("forgetButton"));
    forget_->setAccessibleName(forget_->text());
    forget_->setAccessibleDescription(QStringLiteral("Delete every receipt kept so far"));
    connect(forget_, &QPushButton::clicked, this, &SalesPage::askToForget);

    auto* summaryRow = new FlowLayout;
    summaryRow->addWidget(summary_);
    summaryRow->addWidget(scanNote_);
    summaryRow->addWidget(scanBar_);
    summaryRow->addWidget(export_);
    summaryRow->addWidget(forget_);
    return summaryRow;
}

// The chart above the receipts and the top lists.
QSplitter* SalesPage::buildResults() {
    chart_ = new SalesChart;
    // Nothing in the chart takes input: no part of it is a stop in the page's focus chain.
    for (QWidget* part : chart_->findChildren<QWidget*>()) {
        part->setFocusPolicy(Qt::NoFocus);
    }
    model_ = new SalesTableModel(
        [this](uint64_t generation, int block, std::vector<int64_t> ids) {
            requestBlock(generation, block, std::move(ids));
        },
        this);
    table_ = MakeSalesTable(QStringLiteral("receiptsTable"), QStringLiteral("Receipts"));
    table_->setModel(model_);
    table_->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);  // newest first
    // Only now: setting the first order must not read the archive once more.
    connect(model_, &SalesTableModel::sortRequested, this, &SalesPage::refresh);

    items_ = MakeItemsModel(this);
    buyers_ = MakeBuyersModel(this);
    itemsView_ = MakeTotalsTable(items_, QStringLiteral("topItems"), QStringLiteral("Top items"));
    buyersView_ =
        MakeTotalsTable(buyers_, QStringLiteral("topBuyers"), QStringLiteral("Top buyers"));

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("salesTabs"));
    tabs->setAccessibleName(QStringLiteral("Receipts and top lists"));
    tabs->setDocumentMode(true);
    // Every tab whole at every scale: the page is as wide as the three of them.
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->tabBar()->setElideMode(Qt::ElideNone);
    tabs->addTab(table_, QStringLiteral("&Receipts"));
    tabs->addTab(itemsView_, QStringLiteral("Top &Items"));
    tabs->addTab(buyersView_, QStringLiteral("Top &Buyers"));

    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("salesSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(chart_);
    split->addWidget(tabs);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    fitColumns();
    return split;
}

QWidget* SalesPage::buildEmptyPanel() {
    emptyPanel_ = new SalesStatePanel;
    connect(emptyPanel_, &SalesStatePanel::setFolderRequested, this, [this] {
        if (context_.showPage) {
            context_.showPage(QStringLiteral("settings"));
        }
    });
    return emptyPanel_;
}

void SalesPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitToFont();
    }
}

// Sizes that follow the text size: the appearance scale arrives as a font change.
void SalesPage::fitToFont() {
    const QFontMetrics metrics(font());
    emptyPanel_->fitToFont(font());
    chart_->setMinimumHeight(kChartLines * metrics.lineSpacing());
    scanBar_->setFixedWidth(metrics.averageCharWidth() * 12);
    const int rowHeight = metrics.height() + metrics.height() / 3;
    for (QTableView* view : {table_, itemsView_, buyersView_}) {
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
    }
    // The tabs, the column titles and a few rows stay in view at every scale: the page scrolls
    // for them rather than squeezing the tabs under the chart.
    if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("salesTabs"))) {
        tabs->setMinimumHeight(tabs->tabBar()->sizeHint().height() + 5 * rowHeight);
    }
}

// Columns wide enough for what they usually hold and for their title with its sort arrow; the
// numbers widen to what they show, and the item takes the room the others leave.
void SalesPage::fitColumns() {
    const auto sample = [](const char* text) { return QString::fromUtf8(text); };
    new ColumnFit(table_, static_cast<int>(SalesColumn::Item),
                  {{0, sample("\u2248 2024-12-31 23:59")},
                   {1, sample("Masterwork Healing Potion")},
                   {2, sample("9,999"), true},
                   {3, sample("9,999,999"), true},
                   {4, sample("Bought")},
                   {5, sample("Anonymous Buyer")},
                   {6, sample("Anonymous Buyer")},
                   {7, sample("Owl's Head, Stall 12")},
                   {8, sample("2024-12-31 vendor mail.txt")}});
    new ColumnFit(itemsView_, 0,
                  {{0, sample("Masterwork Healing Potion")},
                   {1, {}, true},
                   {2, {}, true},
                   {3, {}, true},
                   {4, {}, true}});
    new ColumnFit(buyersView_, 0, {{0, sample("Anonymous Buyer")}, {1, {}, true}, {2, {}, true}});
}

SalesFilter SalesPage::filter() const {
    SalesFilter chosen = selection_->filter();
    if (context_.sales != nullptr && !selection_->choices().allFolders) {
        chosen.folder = context_.sales->StoredFolder();
    }
    return chosen;
}

// The period is kept across starts, the rest while the client runs.
void SalesPage::rememberChoices() {
    *context_.salesChoices = selection_->choices();
    if (context_.preferences != nullptr) {
        (void)SavePeriod(*context_.preferences, selection_->period());  // a choice, not data
    }
}

// Another mail folder was chosen (here or outside): what the page shows belongs to the old one,
// so it says that the new one is being read until the archive has answered for it.
void SalesPage::folderMayHaveChanged() {
    if (context_.sales == nullptr || context_.sales->StoredFolder() == askedFolder_) {
        return;
    }
    refresh();
    context_.sales->ScanStoredFolder();
    showState();
}

// One read at a time: asked again while one is under way, the page asks once more when it
// answers, with the selection as it is then. Typing never piles up reads on the worker.
void SalesPage::refresh() {
    if (context_.sales == nullptr) {
        return;
    }
    ++asked_;  // an answer under way is stale now
    askedFolder_ = context_.sales->StoredFolder();
    if (readUnderWay_) {
        readAgain_ = true;
        return;
    }
    readUnderWay_ = true;
    const uint64_t asked = asked_;
    context_.sales->Query<SalesSnapshot>(
        this,
        [filter = filter(), column = model_->sortColumn(), ascending = model_->ascending(),
         folder = askedFolder_](SalesHistory& history) {
            return ReadSnapshot(history, filter, column, ascending, SalesTableModel::kBlockRows,
                                folder);
        },
        [this, asked](Result<SalesSnapshot> snapshot) {
            readUnderWay_ = false;
            if (readAgain_) {
                readAgain_ = false;
                refresh();
                return;
            }
            if (asked != asked_) {
                return;  // the archive was forgotten meanwhile
            }
            if (!scanAsked_) {
                // After the first read, so that it does not compete with it for the disk.
                scanAsked_ = true;
                context_.sales->ScanStoredFolder();
            }
            // Said on the page, not in a dialog: every change of the selection asks again.
            banners_->setReadProblem(snapshot ? QString()
                                              : QString::fromStdString(snapshot.error().text));
            showNotice();
            if (!snapshot) {
                scanAnswerDue_ = false;
                anyStored_ = anyStored_.value_or(false);
                showState();
                return;
            }
            showSnapshot(std::move(*snapshot));
        });
}

void SalesPage::showSnapshot(SalesSnapshot snapshot) {
    anyStored_ = snapshot.anyStored;
    scanAnswerDue_ = false;
    shownFilter_ = snapshot.filter;
    shownFolder_ = snapshot.folder;
    shownFolderRead_ = !snapshot.folder || snapshot.folders.readWhole;
    selection_->offerFolders(snapshot.folders.otherFolders > 0,
                             QString::fromStdString(snapshot.folder.value_or(std::string())));
    showSummary(SummaryText(snapshot.summary));

    // The chart spans the chosen period, or, for everything, the receipts' own days.
    const PeriodDays period = selection_->days();
    const ChartDays days = ChartDaysOf(snapshot, period.first, period.last, QDate::currentDate());
    const OrderKind orders = snapshot.filter.orders;
    chart_->setBuckets(days.buckets, days.step, days.first, days.last, orders != OrderKind::Bought,
                       orders != OrderKind::Sold);

    model_->setIds(std::move(snapshot.ids), std::move(snapshot.firstRows));
    showState();

    const uint64_t asked = asked_;
    context_.sales->Query<SalesTops>(
        this,
        [filter = snapshot.filter](SalesHistory& history) {
            return ReadTops(history, filter, kTopCount);
        },
        [this, asked](Result<SalesTops> tops) {
            if (asked == asked_ && tops) {
                ShowItems(*items_, *itemsView_, tops->items);
                ShowBuyers(*buyers_, *buyersView_, tops->buyers);
            }
        });
}

// A screen reader reads the figures, not only the label's name.
void SalesPage::showSummary(const QString& text) {
    summary_->setText(text);
    summary_->setAccessibleDescription(text);
}

void SalesPage::requestBlock(uint64_t generation, int block, std::vector<int64_t> ids) {
    if (context_.sales == nullptr) {
        return;
    }
    // Asked from the view's painting: answered later, never inside data().
    context_.sales->Query<std::vector<SalesRow>>(
        this, [ids = std::move(ids)](SalesHistory& history) { return history.RowsById(ids); },
        [this, generation, block](Result<std::vector<SalesRow>> rows) {
            if (rows) {
                model_->setBlock(generation, block, std::move(*rows));
            } else {
                model_->blockFailed(generation, block);
            }
        });
}

void SalesPage::scanStarted() {
    emptyPanel_->progressBar()->setRange(0, 0);
    scanBar_->setRange(0, 0);
    showState();
}

void SalesPage::scanProgressed(qint64 done, qint64 total) {
    for (QProgressBar* bar : {emptyPanel_->progressBar(), scanBar_}) {
        bar->setRange(0, static_cast<int>(std::min<qint64>(total, INT_MAX)));
        bar->setValue(static_cast<int>(std::min<qint64>(done, INT_MAX)));
    }
}

void SalesPage::scanFinished(bool changed) {
    // A first reading that found nothing new still ends: the folder is read whole now.
    if (changed || anyStored_ != true || !shownFolderRead_) {
        // Until the archive answers, what the scan found is unknown: still reading, not empty.
        scanAnswerDue_ = true;
        refresh();
    }
    showState();
}

void SalesPage::forgotten() {
    ++asked_;  // answers still under way describe the forgotten archive
    readAgain_ = false;
    anyStored_ = false;
    scanAnswerDue_ = false;
    shownFilter_.reset();
    model_->setIds({});
    items_->removeRows(0, items_->rowCount());
    buyers_->removeRows(0, buyers_->rowCount());
    showSummary(QString());
    exportNote_->hide();
    showNotice();
    // What the mail folder still holds comes back at once, rather than an empty page.
    context_.sales->ScanStoredFolder();
    showState();
}

void SalesPage::showNotice() {
    banners_->showFrom(context_.sales);
}

// While the stored mail folder is first read, or the archive has not yet answered for a folder
// chosen since, no figures are its own yet.
bool SalesPage::firstReadUnderWay() const {
    if (context_.sales == nullptr || !anyStored_) {
        return false;
    }
    if (context_.sales->StoredFolder() != shownFolder_) {
        return true;
    }
    return !shownFolderRead_ && (context_.sales->scanning() || scanAnswerDue_);
}

void SalesPage::showState() {
    const bool scanning = context_.sales != nullptr && context_.sales->scanning();
    const SalesPageState state = ChooseSalesState(context_.sales, context_.preferences, anyStored_,
                                                  scanAnswerDue_, firstReadUnderWay());
    scanNote_->setVisible(state == SalesPageState::Receipts && scanning);
    scanBar_->setVisible(state == SalesPageState::Receipts && scanning);
    emptyPanel_->showState(state,
                           context_.sales != nullptr ? context_.sales->scanProblem() : QString());
    stack_->setCurrentIndex(state == SalesPageState::Unknown    ? kUnknownPage
                            : state == SalesPageState::Receipts ? kContentPage
                                                                : kEmptyPage);
}

void SalesPage::exportSelection() {
    // What the page shows when a file is chosen is what goes into it.
    ChooseExportFile(this, [this](const QString& path) { writeExport(path); });
}

void SalesPage::writeExport(const QString& path) {
    if (context_.sales == nullptr || !shownFilter_) {
        return;
    }
    WriteExport({this, context_.window, export_, exportNote_}, *context_.sales, *shownFilter_,
                path);
}

void SalesPage::askToForget() {
    AskToForget({this, context_.window, forget_}, context_.sales);
}

}  // namespace vendlore
