#include "ui/sales/SalesSelectionBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vendlore {
namespace {

constexpr int kTextSettleMs = 250;

}  // namespace

SalesSelectionBar::SalesSelectionBar(QWidget* parent)
    : QWidget(parent),
      period_(new QComboBox),
      from_(new QDateEdit(QDate::currentDate().addDays(-29))),
      to_(new QDateEdit(QDate::currentDate())),
      orders_(new QComboBox),
      text_(new QLineEdit),
      textSettle_(new QTimer(this)) {
    setObjectName(QStringLiteral("salesSelection"));
    setUpChoices();
    setUpTextSettle();
    layOut(buildRangeRow());
    fitToFont();
}

// The controls' names and items; each choice asks again at once.
void SalesSelectionBar::setUpChoices() {
    period_->setObjectName(QStringLiteral("periodChoice"));
    period_->setAccessibleName(QStringLiteral("Period"));
    for (const PeriodOption& option : kPeriodOptions) {
        period_->addItem(QString::fromUtf8(option.label), static_cast<int>(option.period));
    }
    period_->setCurrentIndex(period_->findData(static_cast<int>(Period::Everything)));
    from_->setObjectName(QStringLiteral("fromDate"));
    from_->setAccessibleName(QStringLiteral("From"));
    to_->setObjectName(QStringLiteral("toDate"));
    to_->setAccessibleName(QStringLiteral("To"));
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        connect(edit, &QDateEdit::dateChanged, this, &SalesSelectionBar::changed);
    }
    orders_->setObjectName(QStringLiteral("orderChoice"));
    orders_->setAccessibleName(QStringLiteral("Order type"));
    orders_->addItem(QStringLiteral("Sold and bought"), static_cast<int>(OrderKind::Both));
    orders_->addItem(QStringLiteral("Sold"), static_cast<int>(OrderKind::Sold));
    orders_->addItem(QStringLiteral("Bought"), static_cast<int>(OrderKind::Bought));
    connect(orders_, &QComboBox::currentIndexChanged, this, &SalesSelectionBar::changed);
    text_->setObjectName(QStringLiteral("salesFilter"));
    text_->setAccessibleName(QStringLiteral("Filter"));
    text_->setPlaceholderText(QStringLiteral("Item, buyer, seller or location"));
    text_->setClearButtonEnabled(true);
}

// Typing asks again after a pause; Return and the clear button at once.
void SalesSelectionBar::setUpTextSettle() {
    textSettle_->setSingleShot(true);
    textSettle_->setInterval(kTextSettleMs);
    connect(textSettle_, &QTimer::timeout, this, &SalesSelectionBar::changed);
    connect(text_, &QLineEdit::textEdited, textSettle_, qOverload<>(&QTimer::start));
    const auto now = [this] {
        textSettle_->stop();
        emit changed();
    };
    connect(text_, &QLineEdit::returnPressed, this, now);
    connect(text_, &QLineEdit::textChanged, this, [now](const QString& text) {
        if (text.isEmpty()) {
            now();  // the clear button
        }
    });
}

// The range's own row, shown for a range only.
QWidget* SalesSelectionBar::buildRangeRow() {
    auto* range = new QWidget;
    range->setObjectName(QStringLiteral("rangeRow"));
    auto* fromLabel = new QLabel(QStringLiteral("Fro&m:"));
    fromLabel->setBuddy(from_);
    auto* toLabel = new QLabel(QStringLiteral("&To:"));
    toLabel->setBuddy(to_);
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->addWidget(fromLabel);
    rangeLayout->addWidget(from_);
    rangeLayout->addWidget(toLabel);
    rangeLayout->addWidget(to_);
    rangeLayout->addStretch();
    range->hide();
    connect(period_, &QComboBox::currentIndexChanged, this, [this, range] {
        range->setVisible(period_->currentData().toInt() == static_cast<int>(Period::Range));
        emit changed();
    });
    return range;
}

void SalesSelectionBar::layOut(QWidget* range) {
    auto* periodLabel = new QLabel(QStringLiteral("&Period:"));
    periodLabel->setBuddy(period_);
    auto* ordersLabel = new QLabel(QStringLiteral("&Orders:"));
    ordersLabel->setBuddy(orders_);
    auto* textLabel = new QLabel(QStringLiteral("&Filter:"));
    textLabel->setBuddy(text_);
    auto* choices = new QHBoxLayout;
    choices->addWidget(periodLabel);
    choices->addWidget(period_);
    choices->addSpacing(choices->spacing());
    choices->addWidget(ordersLabel);
    choices->addWidget(orders_);
    choices->addSpacing(choices->spacing());
    choices->addWidget(textLabel);
    choices->addWidget(text_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(choices);
    layout->addWidget(range);
}

PeriodDays SalesSelectionBar::days() const {
    return DaysOf(static_cast<Period>(period_->currentData().toInt()), QDate::currentDate(),
                  from_->date(), to_->date());
}

SalesFilter SalesSelectionBar::filter() const {
    const PeriodDays chosen = days();
    SalesFilter filter;
    filter.from = StartOf(chosen.first);
    filter.to = EndOf(chosen.last);
    filter.orders = static_cast<OrderKind>(orders_->currentData().toInt());
    filter.text = text_->text().trimmed().toStdString();
    return filter;
}

void SalesSelectionBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitToFont();
    }
}

// Each choice may give up width down to a few characters before the page widens the window.
void SalesSelectionBar::fitToFont() {
    const int few = fontMetrics().averageCharWidth() * 9;
    for (QWidget* choice : {static_cast<QWidget*>(period_), static_cast<QWidget*>(orders_),
                            static_cast<QWidget*>(text_)}) {
        choice->setMinimumWidth(few);
    }
}

}  // namespace vendlore
