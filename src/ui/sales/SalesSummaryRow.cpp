// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesSummaryRow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>

#include "ui/widgets/FlowLayout.h"

namespace vendlore {

namespace {

// Builds the row with the summary text, the scan's progress and the export and forget buttons, and
// updates it through free functions. BuildSalesSummaryRow() creates the widgets and hands back
// plain pointers in a struct, which the other functions take to change text, visibility and size.
// The scan note and bar start hidden and are switched together. Button clicks are not connected
// here, so the caller does that through the returned pointers.
QLabel* BuildSummary() {
    auto* summary = new QLabel;
    summary->setObjectName(QStringLiteral("salesSummary"));
    summary->setAccessibleName(QStringLiteral("Summary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary->setWordWrap(true);  // a narrow window shows it on two lines
    // Takes the width left over in the row. The call sets both directions, so the present vertical
    // policy is passed back in to keep it.
    summary->setSizePolicy(QSizePolicy::Expanding, summary->sizePolicy().verticalPolicy());
    return summary;
}

QProgressBar* BuildScanBar() {
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("scanProgress"));
    bar->setAccessibleName(QStringLiteral("Reading new mail"));
    bar->setTextVisible(false);
    // Shows a busy indicator until ShowScanProgress() sets a real range.
    bar->setRange(0, 0);
    bar->hide();
    return bar;
}

QPushButton* BuildButton(const QString& text, const QString& objectName,
                         const QString& description) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setAccessibleName(button->text());
    button->setAccessibleDescription(description);
    return button;
}

}  // namespace

SalesSummaryRow BuildSalesSummaryRow() {
    SalesSummaryRow row;
    row.summary = BuildSummary();
    row.scanNote = new QLabel(QStringLiteral("Reading new mail\u2026"));
    row.scanNote->setObjectName(QStringLiteral("scanNote"));
    row.scanNote->hide();
    row.scanBar = BuildScanBar();
    row.exportButton = BuildButton(QStringLiteral("Export\u2026"), QStringLiteral("exportButton"),
                                   QStringLiteral("Save the shown receipts as a CSV file"));
    row.forgetButton =
        BuildButton(QStringLiteral("Forget History\u2026"), QStringLiteral("forgetButton"),
                    QStringLiteral("Delete every receipt kept so far"));

    // The order of adding is the order in the row. The layout has no parent yet; the widgets get
    // theirs once it is installed on one.
    row.layout = new FlowLayout;
    row.layout->addWidget(row.summary);
    row.layout->addWidget(row.scanNote);
    row.layout->addWidget(row.scanBar);
    row.layout->addWidget(row.exportButton);
    row.layout->addWidget(row.forgetButton);
    return row;
}

void FitSummaryRowToFont(const SalesSummaryRow& row, const QFont& font) {
    // The bar shows no text to take a width from, so it is fixed at 12 average characters: at 7
    // pixels each, 84 pixels.
    row.scanBar->setFixedWidth(QFontMetrics(font).averageCharWidth() * 12);
}

void ShowSummary(const SalesSummaryRow& row, const QString& text) {
    row.summary->setText(text);
    row.summary->setAccessibleDescription(text);
}

void ShowScanning(const SalesSummaryRow& row, bool scanning) {
    row.scanNote->setVisible(scanning);
    row.scanBar->setVisible(scanning);
}

void ShowScanProgress(QProgressBar& bar, qint64 done, qint64 total) {
    // The range is set before the value, because QProgressBar ignores a value outside its range.
    // Both figures are capped at INT_MAX, as the bar counts in int: a total of 3,000,000,000
    // becomes 2,147,483,647. A total of 0 gives the busy indicator again.
    bar.setRange(0, static_cast<int>(std::min<qint64>(total, INT_MAX)));
    bar.setValue(static_cast<int>(std::min<qint64>(done, INT_MAX)));
}

}  // namespace vendlore
