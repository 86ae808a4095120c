// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesNumbers.h"

#include <QDateTime>
#include <QLocale>
#include <cstdlib>
#include <limits>
#include <string>

namespace vendlore {
namespace {

// Turns the numbers, times and order types of the sales history into the texts the page shows, and
// into keys that sort as the numbers do. Whole numbers go through Grouped, which AverageText and
// SummaryText build on, so separators and signs follow the default locale throughout. Gold can
// exceed 64 bits, so the larger values are grouped digit by digit here.
QLocale GroupingLocale() {
    QLocale locale;
    // Some locales, the C locale among them, leave the separators out by default; clearing this
    // one flag keeps the other options.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

QString Grouped(Gold number) {
    const QLocale locale = GroupingLocale();
    constexpr Gold kLongMax = std::numeric_limits<qlonglong>::max();
    // The range is symmetric, so the cast is exact; anything outside it is grouped by hand below.
    if (number >= -kLongMax && number <= kLongMax) {
        return locale.toString(static_cast<qlonglong>(number));
    }
    // Beyond what QLocale takes: its separator every three digits.
    const std::string digits = DecimalText(number);
    // For a negative number the first character is the minus sign; it is skipped and the locale's
    // own sign used instead.
    const size_t first = number < 0 ? 1 : 0;
    QString grouped = number < 0 ? locale.negativeSign() : QString();
    for (size_t k = first; k < digits.size(); ++k) {
        // A separator goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 before the 2 (six left) and the 5 (three left). The first digit never
        // gets one.
        if (k > first && (digits.size() - k) % 3 == 0) {
            grouped += locale.groupSeparator();
        }
        grouped += QLatin1Char(digits[k]);
    }
    return grouped;
}

QString AverageText(Gold gold, Gold quantity) {
    const Gold magnitude = gold < 0 ? -gold : gold;
    const Gold per = quantity < 0 ? -quantity : quantity;
    // Compares magnitudes, so signs don't matter and nothing is divided yet. A quantity of zero
    // always ends up here, which leaves that case to RoundedQuotient.
    if (magnitude >= 10 * per) {
        return Grouped(RoundedQuotient(gold, quantity));
    }
    // For 97 gold and 25 items, 9700 / 25 gives 388 hundredths: whole 3, cents 88, shown as 3.88
    // with a decimal point.
    const Gold hundredths = RoundedQuotient(gold * 100, quantity);
    const Gold whole = hundredths / 100;
    const int cents = static_cast<int>(hundredths % 100);
    // A whole part of zero has no sign of its own: -50 hundredths split into 0 and -50, and only
    // this sign makes it -0.50. From -1 on, Grouped writes the sign.
    const QString sign = hundredths < 0 && whole == 0 ? GroupingLocale().negativeSign() : QString();
    // The cents are padded to two digits, so 305 hundredths read 3.05 and not 3.5.
    return sign + Grouped(whole) + GroupingLocale().decimalPoint() +
           QStringLiteral("%1").arg(std::abs(cents), 2, 10, QLatin1Char('0'));
}

QString SortKey(Gold number) {
    // Forty digits hold every 128-bit magnitude; negative numbers come first and, as their
    // complements, in their own order.
    const Gold kTop = static_cast<Gold>(1) << 126;
    // -1 becomes 2^126 - 1 and -2 becomes 2^126 - 2, so the lower number has the lower digits.
    // This holds down to -2^126.
    const std::string digits = DecimalText(number < 0 ? kTop + number : number);
    // Equal length makes comparing characters the same as comparing numbers; unpadded, "9" would
    // sort after "10".
    const QString padded = QString::fromStdString(std::string(40 - digits.size(), '0') + digits);
    return (number < 0 ? QStringLiteral("0") : QStringLiteral("1")) + padded;
}

QString Grouped(double number, int decimals) {
    return GroupingLocale().toString(number, 'f', decimals);
}

QString ShownTime(const SalesRow& row) {
    // In local time, and in one fixed pattern whatever the locale.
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
    // The date is still shown as the mail wrote it, if it wrote one, although it could not be
    // read.
    return written.isEmpty() ? why : why + QStringLiteral("\nMail date: ") + written;
}

QString SummaryText(const SalesSummary& summary) {
    const QString receipts = summary.receipts == 1
                                 ? QStringLiteral("1 receipt")
                                 : Grouped(summary.receipts) + QStringLiteral(" receipts");
    // One arg call fills all four places in a single pass, so an inserted text is never searched
    // for place markers.
    return QStringLiteral("%1 \u2014 %2 gold in all: %3 from sales, %4 on buys")
        .arg(receipts, Grouped(summary.gold), Grouped(summary.soldGold),
             Grouped(summary.boughtGold));
}

// Matches the two words exactly, including case; any other text gives an empty result.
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
