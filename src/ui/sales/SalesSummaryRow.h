// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QtGlobal>

class QFont;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vendlore {

class FlowLayout;

// The summary line with the scan's progress and the export and forget buttons, which go below
// it when the page is too narrow for all of them. The widgets belong to the layout's widget.
struct SalesSummaryRow {
    FlowLayout* layout = nullptr;
    QLabel* summary = nullptr;
    QLabel* scanNote = nullptr;
    QProgressBar* scanBar = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* forgetButton = nullptr;
};

SalesSummaryRow BuildSalesSummaryRow();
void FitSummaryRowToFont(const SalesSummaryRow& row, const QFont& font);
// A screen reader reads the figures, not only the label's name.
void ShowSummary(const SalesSummaryRow& row, const QString& text);
// The note and the bar say that new mail is being read.
void ShowScanning(const SalesSummaryRow& row, bool scanning);

void ShowScanProgress(QProgressBar& bar, qint64 done, qint64 total);

}  // namespace vendlore
