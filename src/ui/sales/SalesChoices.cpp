// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesChoices.h"

#include <utility>

#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"

namespace vendlore {
namespace {

// Keeps the Sales page's chosen period in the preference store as up to three texts: the period's
// stored name and, for a range, its two days. Saving goes through Store, which compares before it
// writes and removes the key of an empty value. Loading turns the texts back, and what it cannot
// match or parse leaves the default period or an invalid day.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QString NameOf(Period period) {
    for (const PeriodOption& option : kPeriodOptions) {
        if (option.period == period) {
            return QString::fromLatin1(option.stored);
        }
    }
    // Reached only for a period that kPeriodOptions does not list; SavePeriod then hands Store an
    // empty name, which clears the key.
    return {};
}

Status Store(Preferences& preferences, const QString& key, const QString& value) {
    if (preferences.String(key) == value) {
        return std::nullopt;
    }
    return value.isEmpty() ? preferences.Remove(key) : preferences.SetString(key, value);
}

}  // namespace

ChosenPeriod LoadPeriod(const Preferences& preferences) {
    ChosenPeriod chosen;
    const QString name = preferences.String(kSalesPeriodKey);
    for (const PeriodOption& option : kPeriodOptions) {
        if (name == QLatin1String(option.stored)) {
            chosen.period = option.period;
        }
    }
    // The days are read for a range only, so every other period comes back with invalid ones.
    if (chosen.period == Period::Range) {
        chosen.from = QDate::fromString(preferences.String(kSalesFromKey), kDateFormat);
        chosen.to = QDate::fromString(preferences.String(kSalesToKey), kDateFormat);
    }
    return chosen;
}

Status SavePeriod(Preferences& preferences, const ChosenPeriod& period) {
    const bool range = period.period == Period::Range;
    const std::pair<const QString&, QString> values[] = {
        {kSalesPeriodKey, NameOf(period.period)},
        {kSalesFromKey, range ? period.from.toString(kDateFormat) : QString()},
        {kSalesToKey, range ? period.to.toString(kDateFormat) : QString()},
    };
    for (const auto& [key, value] : values) {
        // The first failure ends the saving; entries handled before it stay as they were written.
        if (Status failed = Store(preferences, key, value)) {
            return failed;
        }
    }
    return std::nullopt;
}

}  // namespace vendlore
