#include "ui/sales/SalesNumbers.h"

#include <QDateTime>
#include <QLocale>

namespace vendlore {
namespace {

QLocale GroupingLocale() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

QString Grouped(int64_t number) {
    return GroupingLocale().toString(static_cast<qlonglong>(number));
}

QString Grouped(double number, int decimals) {
    return GroupingLocale().toString(number, 'f', decimals);
}

QString ShownTime(const SalesRow& row) {
    const QString time =
        QDateTime::fromSecsSinceEpoch(row.time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return row.approximate ? QStringLiteral("\u2248 ") + time : time;
}

QString TimeToolTip(const SalesRow& row) {
    const QString written = QString::fromStdString(row.date);
    if (!row.approximate) {
        return QStringLiteral("Mail date: ") + written;
    }
    const QString why = QStringLiteral(
        "Approximate: the mail's date could not be read, so this is when the mail file was last "
        "changed.");
    return written.isEmpty() ? why : why + QStringLiteral("\nMail date: ") + written;
}

QString SummaryText(const SalesSummary& summary) {
    const QString receipts = summary.receipts == 1
                                 ? QStringLiteral("1 receipt")
                                 : Grouped(summary.receipts) + QStringLiteral(" receipts");
    return QStringLiteral("%1 \u2014 %2 gold in all: %3 from sales, %4 on buys")
        .arg(receipts, Grouped(summary.gold), Grouped(summary.soldGold),
             Grouped(summary.boughtGold));
}

QString ShownOrderType(const std::string& orderType) {
    if (orderType == "Sell") {
        return QStringLiteral("Sold");
    }
    if (orderType == "Buy") {
        return QStringLiteral("Bought");
    }
    return {};
}

}  // namespace vendlore
