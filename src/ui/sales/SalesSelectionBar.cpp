// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesSelectionBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "ui/widgets/FlowLayout.h"

namespace vendlore {
namespace {

// Builds the controls that select what the Sales page shows, and reads them back as a filter, days
// or choices to keep. Nothing is cached: each getter reads the controls when called, so a listener
// to changed() asks for what it needs. Choices and dates emit that signal at once, typing through
// a timer. Restoring sets the controls with their signals blocked, and so does by hand what the
// period's own handler would do.
constexpr int kTextSettleMs = 250;
constexpr int kFilterChars = 14;  // the least the filter entry shows of what is typed

// A control with its label before it, kept together on one row.
QWidget* Labelled(const QString& text, QWidget* control) {
    auto* label = new QLabel(text);
    // The buddy makes the label's mnemonic, the letter after "&", move the focus to the control.
    label->setBuddy(control);
    auto* pair = new QWidget;
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    // The layout makes `pair` the parent of both, so hiding or deleting the pair takes label and
    // control along.
    layout->addWidget(control);
    return pair;
}

}  // namespace

// The order of the calls matters: setUpChoices selects the period before buildRangeRow connects
// its signal, and layOut needs the finished range row. The controls start without a parent and get
// one when Labelled puts them into a pair. The dates start as the last 30 days, today included.
SalesSelectionBar::SalesSelectionBar(QWidget* parent)
    : QWidget(parent),
      period_(new QComboBox),
      from_(new QDateEdit(QDate::currentDate().addDays(-29))),
      to_(new QDateEdit(QDate::currentDate())),
      orders_(new QComboBox),
      folders_(new QComboBox),
      text_(new QLineEdit),
      textSettle_(new QTimer(this)) {
    setObjectName(QStringLiteral("salesSelection"));
    setUpChoices();
    setUpTextSettle();
    range_ = buildRangeRow();
    layOut(range_);
    fitToFont();
}

// The controls' names and items; each choice asks again at once.
void SalesSelectionBar::setUpChoices() {
    period_->setObjectName(QStringLiteral("periodChoice"));
    period_->setAccessibleName(QStringLiteral("Period"));
    for (const PeriodOption& option : kPeriodOptions) {
        // Each item carries its enum value, so reading and restoring don't depend on the order of
        // the items.
        period_->addItem(QString::fromUtf8(option.label), static_cast<int>(option.period));
    }
    // The period's signal is not connected yet, so this emits no changed(), and the range row can
    // start hidden.
    period_->setCurrentIndex(period_->findData(static_cast<int>(Period::Everything)));
    // The choices never give up width: their longest item stays whole at every scale.
    for (QComboBox* choice : {period_, orders_, folders_}) {
        choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        choice->setSizePolicy(QSizePolicy::Fixed, choice->sizePolicy().verticalPolicy());
    }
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
    // Connected after the items are added, since the first item added to an empty box becomes
    // current and would already emit the signal.
    connect(orders_, &QComboBox::currentIndexChanged, this, &SalesSelectionBar::changed);
    folders_->setObjectName(QStringLiteral("folderChoice"));
    folders_->setAccessibleName(QStringLiteral("Mail folder"));
    // The positions matter here: restore selects 0 or 1, and offerFolders puts the path on item 0.
    folders_->addItem(QStringLiteral("Current folder"), false);
    folders_->addItem(QStringLiteral("All folders"), true);
    connect(folders_, &QComboBox::currentIndexChanged, this, &SalesSelectionBar::changed);
    text_->setObjectName(QStringLiteral("salesFilter"));
    text_->setAccessibleName(QStringLiteral("Filter"));
    text_->setPlaceholderText(QStringLiteral("Item, buyer, seller or location"));
    // Must come before the loop below, which finds the clear button only once it exists.
    text_->setClearButtonEnabled(true);
    text_->setSizePolicy(QSizePolicy::Expanding, text_->sizePolicy().verticalPolicy());
    // The clear button is an icon only: a screen reader names it from this.
    for (QToolButton* clear : text_->findChildren<QToolButton*>()) {
        clear->setAccessibleName(QStringLiteral("Clear the filter"));
    }
}

// Typing asks again after a pause; Return and the clear button at once.
void SalesSelectionBar::setUpTextSettle() {
    textSettle_->setSingleShot(true);
    textSettle_->setInterval(kTextSettleMs);
    connect(textSettle_, &QTimer::timeout, this, &SalesSelectionBar::changed);
    // Each edit starts the timer anew, so keys pressed 100 ms apart lead to one changed(), 250 ms
    // after the last. Only edits by the user emit textEdited.
    connect(text_, &QLineEdit::textEdited, textSettle_, qOverload<>(&QTimer::start));
    const auto now = [this] {
        // Drops a pause still running, which would otherwise ask a second time for the same text.
        textSettle_->stop();
        emit changed();
    };
    connect(text_, &QLineEdit::returnPressed, this, now);
    connect(text_, &QLineEdit::textChanged, this, [now](const QString& text) {
        // Also true when the user deletes the last character, so an emptied entry doesn't wait for
        // the pause either.
        if (text.isEmpty()) {
            now();  // the clear button
        }
    });
}

// The range's own row, shown for a range only.
QWidget* SalesSelectionBar::buildRangeRow() {
    auto* range = new QWidget;
    range->setObjectName(QStringLiteral("rangeRow"));
    auto* rangeLayout = new FlowLayout(range);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->addWidget(Labelled(QStringLiteral("Fro&m:"), from_));
    rangeLayout->addWidget(Labelled(QStringLiteral("&To:"), to_));
    // Matches the period selected at first, Everything; from then on the handler below and restore
    // set the visibility.
    range->hide();
    // Captures the local pointer, as range_ is assigned only after this method returns. The row is
    // shown or hidden before changed() goes out, so listeners find the bar up to date.
    connect(period_, &QComboBox::currentIndexChanged, this, [this, range] {
        range->setVisible(period_->currentData().toInt() == static_cast<int>(Period::Range));
        emit changed();
    });
    return range;
}

// One row while the page is wide enough, else as many as the controls need; the filter entry
// takes what is left of its row.
void SalesSelectionBar::layOut(QWidget* range) {
    auto* layout = new FlowLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Labelled(QStringLiteral("&Period:"), period_));
    layout->addWidget(Labelled(QStringLiteral("&Orders:"), orders_));
    // Kept as a member so that offerFolders shows and hides the label together with its choice;
    // hidden until then.
    foldersPair_ = Labelled(QStringLiteral("Mail fol&der:"), folders_);
    foldersPair_->hide();
    layout->addWidget(foldersPair_);
    layout->addWidget(Labelled(QStringLiteral("&Filter:"), text_));
    layout->addWidget(range);
}

PeriodDays SalesSelectionBar::days() const {
    // Today is read at each call, so "Last 7 days" moves on when the page stays open past
    // midnight. DaysOf uses the two dates for a range only and puts them in order.
    return DaysOf(static_cast<Period>(period_->currentData().toInt()), QDate::currentDate(),
                  from_->date(), to_->date());
}

SalesFilter SalesSelectionBar::filter() const {
    const PeriodDays chosen = days();
    SalesFilter filter;
    filter.from = StartOf(chosen.first);
    // The end is the midnight after the last day: a range of May 1 to May 2 runs from the start of
    // May 1 to the start of May 3. Open ends stay nullopt.
    filter.to = EndOf(chosen.last);
    filter.orders = static_cast<OrderKind>(orders_->currentData().toInt());
    // A text of nothing but spaces becomes empty.
    filter.text = text_->text().trimmed().toStdString();
    return filter;
}

ChosenPeriod SalesSelectionBar::period() const {
    // The dates are passed on as entered, not put in order, and for every period; SavePeriod
    // stores them for a range only.
    return {static_cast<Period>(period_->currentData().toInt()), from_->date(), to_->date()};
}

SalesChoices SalesSelectionBar::choices() const {
    return {static_cast<OrderKind>(orders_->currentData().toInt()),
            folders_->currentData().toBool()};
}

void SalesSelectionBar::restore(const ChosenPeriod& period, const SalesChoices& choices) {
    // The blockers last until the method returns. The period's handler is blocked with the rest,
    // which is why the range row's visibility is set here as well.
    const QSignalBlocker blockPeriod(period_);
    const QSignalBlocker blockFrom(from_);
    const QSignalBlocker blockTo(to_);
    const QSignalBlocker blockOrders(orders_);
    const QSignalBlocker blockFolders(folders_);
    const int chosen = period_->findData(static_cast<int>(period.period));
    // findData gives -1 for a period the box doesn't list; Everything is chosen then.
    period_->setCurrentIndex(chosen >= 0 ? chosen
                                         : period_->findData(static_cast<int>(Period::Everything)));
    // Both days or neither: LoadPeriod leaves them invalid for anything but a range, and the dates
    // already in the controls then stay.
    if (period.from.isValid() && period.to.isValid()) {
        from_->setDate(period.from);
        to_->setDate(period.to);
    }
    range_->setVisible(period_->currentData().toInt() == static_cast<int>(Period::Range));
    // A kind that isn't found gives -1, which becomes 0, the item for both kinds.
    orders_->setCurrentIndex(std::max(0, orders_->findData(static_cast<int>(choices.orders))));
    folders_->setCurrentIndex(choices.allFolders ? 1 : 0);
}

void SalesSelectionBar::offerFolders(bool offered, const QString& current) {
    folders_->setItemData(0, current, Qt::ToolTipRole);
    // Hiding the pair leaves the selected item as it is, so choices() goes on reporting it.
    foldersPair_->setVisible(offered);
}

void SalesSelectionBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitToFont();
    }
}

// The filter entry may give up width down to a few characters before the page widens.
void SalesSelectionBar::fitToFont() {
    // With an average character of 7 pixels the least width is 98; it is set again at each font
    // change, as the width in pixels depends on the font.
    text_->setMinimumWidth(fontMetrics().averageCharWidth() * kFilterChars);
}

}  // namespace vendlore
