// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/pages/SalesPage.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"
#include "ui/sales/SalesActions.h"
#include "ui/sales/SalesChart.h"
#include "ui/sales/SalesNumbers.h"
#include "ui/sales/SalesSelectionBar.h"
#include "ui/sales/SalesSnapshot.h"
#include "ui/sales/SalesStatePanel.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/VerticalScroll.h"

namespace vendlore {

namespace {

constexpr int kTopCount = 100;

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
    followArchive(*sales);
    showNotice();
    // Then what came into the folder since the last scan: see refresh().
    refresh();
    if (sales->scanning()) {
        scanStarted();
    }
}

// The archive's scans and notices, and a mail folder chosen here or outside.
void SalesPage::followArchive(SalesHistoryService& sales) {
    connect(&sales, &SalesHistoryService::scanStarted, this, &SalesPage::scanStarted);
    connect(&sales, &SalesHistoryService::scanProgress, this, &SalesPage::scanProgressed);
    connect(&sales, &SalesHistoryService::scanFinished, this, &SalesPage::scanFinished);
    connect(&sales, &SalesHistoryService::noticeChanged, this, &SalesPage::showNotice);
    connect(&sales, &SalesHistoryService::readOnlyChanged, this, &SalesPage::showNotice);
    connect(&sales, &SalesHistoryService::forgotten, this, &SalesPage::forgotten);
    if (Preferences* preferences = context_.preferences) {
        connect(preferences, &Preferences::valueStored, this, [this](const QString& key) {
            if (key == kMailDirKey) {
                folderMayHaveChanged();
            }
        });
        connect(preferences, &Preferences::changed, this, &SalesPage::folderMayHaveChanged);
    }
}

QWidget* SalesPage::buildContent() {
    selection_ = new SalesSelectionBar;
    connect(selection_, &SalesSelectionBar::changed, this, [this] {
        rememberChoices();
        refresh();
    });
    summaryRow_ = BuildSalesSummaryRow();
    connect(summaryRow_.exportButton, &QPushButton::clicked, this, &SalesPage::exportSelection);
    connect(summaryRow_.forgetButton, &QPushButton::clicked, this, &SalesPage::askToForget);
    results_ = BuildSalesResults(
        [this](uint64_t generation, int block, std::vector<int64_t> ids) {
            requestBlock(generation, block, std::move(ids));
        },
        this);
    // Only now: setting the first order must not read the archive once more.
    connect(results_.receipts, &SalesTableModel::sortRequested, this, &SalesPage::refresh);

    exportNote_ = new QLabel;
    exportNote_->setObjectName(QStringLiteral("exportNote"));
    exportNote_->setTextFormat(Qt::PlainText);  // a path
    exportNote_->hide();

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(selection_);
    layout->addLayout(summaryRow_.layout);
    layout->addWidget(exportNote_);
    layout->addWidget(results_.split, 1);
    return content;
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
    emptyPanel_->fitToFont(font());
    FitResultsToFont(results_, font());
    FitSummaryRowToFont(summaryRow_, font());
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
    if (context_.sales == nullptr || context_.sales->StoredFolder() == reading_.askedFolder()) {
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
    reading_.asked(context_.sales->StoredFolder());
    if (readUnderWay_) {
        readAgain_ = true;
        return;
    }
    readUnderWay_ = true;
    const uint64_t asked = asked_;
    context_.sales->Query<SalesSnapshot>(
        this,
        [filter = filter(), column = results_.receipts->sortColumn(),
         ascending = results_.receipts->ascending(),
         folder = reading_.askedFolder()](SalesHistory& history) {
            return ReadSnapshot(history, filter, column, ascending, SalesTableModel::kBlockRows,
                                folder);
        },
        [this, asked](Result<SalesSnapshot> snapshot) {
            snapshotAnswered(asked, std::move(snapshot));
        });
}

void SalesPage::snapshotAnswered(uint64_t asked, Result<SalesSnapshot> snapshot) {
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
    banners_->setReadProblem(snapshot ? QString() : QString::fromStdString(snapshot.error().text));
    showNotice();
    if (!snapshot) {
        reading_.readFailed();
        showState();
        return;
    }
    showSnapshot(std::move(*snapshot));
}

void SalesPage::showSnapshot(SalesSnapshot snapshot) {
    reading_.shown(snapshot);
    shownFilter_ = snapshot.filter;
    selection_->offerFolders(snapshot.folders.otherFolders > 0,
                             QString::fromStdString(snapshot.folder.value_or(std::string())));
    ShowSummary(summaryRow_, SummaryText(snapshot.summary));

    // The chart spans the chosen period, or, for everything, the receipts' own days.
    const PeriodDays period = selection_->days();
    const ChartDays days = ChartDaysOf(snapshot, period.first, period.last, QDate::currentDate());
    const OrderKind orders = snapshot.filter.orders;
    results_.chart->setBuckets(days.buckets, days.step, days.first, days.last,
                               orders != OrderKind::Bought, orders != OrderKind::Sold);

    results_.receipts->setIds(std::move(snapshot.ids), std::move(snapshot.firstRows));
    showState();
    readTops(snapshot.filter);
}

void SalesPage::readTops(const SalesFilter& filter) {
    const uint64_t asked = asked_;
    context_.sales->Query<SalesTops>(
        this, [filter](SalesHistory& history) { return ReadTops(history, filter, kTopCount); },
        [this, asked](Result<SalesTops> tops) {
            if (asked == asked_ && tops) {
                ShowTops(results_, *tops);
            }
        });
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
                results_.receipts->setBlock(generation, block, std::move(*rows));
            } else {
                results_.receipts->blockFailed(generation, block);
            }
        });
}

void SalesPage::scanStarted() {
    emptyPanel_->progressBar()->setRange(0, 0);
    summaryRow_.scanBar->setRange(0, 0);
    showState();
}

void SalesPage::scanProgressed(qint64 done, qint64 total) {
    for (QProgressBar* bar : {emptyPanel_->progressBar(), summaryRow_.scanBar}) {
        ShowScanProgress(*bar, done, total);
    }
}

void SalesPage::scanFinished(bool changed) {
    if (reading_.scanFinished(changed)) {
        refresh();
    }
    showState();
}

void SalesPage::forgotten() {
    ++asked_;  // answers still under way describe the forgotten archive
    readAgain_ = false;
    reading_.forgotten();
    shownFilter_.reset();
    ClearResults(results_);
    ShowSummary(summaryRow_, QString());
    exportNote_->hide();
    showNotice();
    // What the mail folder still holds comes back at once, rather than an empty page.
    context_.sales->ScanStoredFolder();
    showState();
}

void SalesPage::showNotice() {
    banners_->showFrom(context_.sales);
}

void SalesPage::showState() {
    const bool scanning = context_.sales != nullptr && context_.sales->scanning();
    const SalesPageState state = reading_.state(context_.sales, context_.preferences);
    ShowScanning(summaryRow_, state == SalesPageState::Receipts && scanning);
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
    WriteExport({this, context_.window, summaryRow_.exportButton, exportNote_}, *context_.sales,
                *shownFilter_, path);
}

void SalesPage::askToForget() {
    AskToForget({this, context_.window, summaryRow_.forgetButton}, context_.sales);
}

}  // namespace vendlore
