// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace vendlore {

// The client's keys in its preference store, written exactly as older stores hold them.
inline const QString kMailDirKey = QStringLiteral("MailDir");          // text: file URI
inline const QString kLedgerKey = QStringLiteral("ProcessedFiles");    // text: JSON ledger
inline const QString kCsvKey = QStringLiteral("CSV");                  // boolean
inline const QString kCurrentPageKey = QStringLiteral("currentPage");  // text: page id
inline const QString kAutoUploadKey = QStringLiteral("AutoUpload");    // boolean, default off
// boolean: the notice that closing the window leaves the client running in the tray was shown
inline const QString kTrayNoticeShownKey = QStringLiteral("TrayNoticeShown");
// The Sales page's period: text, a period's name ("last30days", "range", ...); for a range its
// first and last day as yyyy-MM-dd text.
inline const QString kSalesPeriodKey = QStringLiteral("SalesPeriod");
inline const QString kSalesFromKey = QStringLiteral("SalesFrom");
inline const QString kSalesToKey = QStringLiteral("SalesTo");

}  // namespace vendlore
