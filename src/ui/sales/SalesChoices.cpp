#include "ui/sales/SalesChoices.h"

#include <array>
#include <utility>

#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"

namespace vendlore {
namespace {

// How each period is written in the store: names, so that reordering the choices keeps it.
constexpr std::array<std::pair<Period, const char*>, 6> kPeriodNames{{
    {Period::Last7Days, "last7days"},
    {Period::Last30Days, "last30days"},
    {Period::Last90Days, "last90days"},
    {Period::ThisYear, "thisYear"},
    {Period::Everything, "everything"},
    {Period::Range, "range"},
}};

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QString NameOf(Period period) {
    for (const auto& [known, name] : kPeriodNames) {
        if (known == period) {
            return QString::fromLatin1(name);
        }
    }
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
    for (const auto& [period, known] : kPeriodNames) {
        if (name == QLatin1String(known)) {
            chosen.period = period;
        }
    }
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
        if (Status failed = Store(preferences, key, value)) {
            return failed;
        }
    }
    return std::nullopt;
}

}  // namespace vendlore
