// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesStatePanel.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"

namespace vendlore {

namespace {

// A framed line above the page for what the archive says about itself, in plain text: it
// names paths and errors.
QLabel* MakeBanner(const QString& name, const QString& accessibleName) {
    auto* banner = new QLabel;
    banner->setObjectName(name);
    banner->setTextFormat(Qt::PlainText);
    banner->setWordWrap(true);
    banner->setAccessibleName(accessibleName);
    banner->setFrameShape(QFrame::StyledPanel);
    // The margin is one average character wide, so it scales with the label's font.
    banner->setMargin(banner->fontMetrics().averageCharWidth());
    // A banner starts hidden; showFrom() decides whether there is something to show.
    banner->hide();
    return banner;
}

}  // namespace

// The checks run from strongest to weakest, and the first that fits wins. Stored receipts come
// before the folder check, so they stay on show even when no mail folder is set. `preferences` may
// be null only where one of the first two checks returns, because it is used without a test after
// them.
SalesPageState ChooseSalesState(const SalesHistoryService* sales, const Preferences* preferences,
                                std::optional<bool> anyStored, bool answerDue, bool firstRead) {
    if (sales == nullptr) {
        return SalesPageState::Unavailable;
    }
    // An optional without a value compares unequal to true, so a missing answer falls through here
    // just as false does.
    if (anyStored == true && !firstRead) {
        return SalesPageState::Receipts;
    }
    if (preferences->String(kMailDirKey).isEmpty()) {
        // Without a folder, the page waits for the archive's first answer before asking for one;
        // otherwise the request could flash up before stored receipts appear.
        return anyStored.has_value() ? SalesPageState::NoFolder : SalesPageState::Unknown;
    }
    // `answerDue` covers the gap between the end of a scan and the reading of its receipts.
    // Without it the page could say "No receipts yet" for a moment although the scan had found
    // some.
    if (sales->scanning() || answerDue || firstRead) {
        return SalesPageState::Reading;
    }
    return anyStored.has_value() ? SalesPageState::NoReceipts : SalesPageState::Unknown;
}

// Builds the widgets and their fixed properties only. The titles and texts stay empty until
// showState() fills them, and the layout makes this panel the parent of all four widgets.
SalesStatePanel::SalesStatePanel(QWidget* parent)
    : QWidget(parent),
      title_(new QLabel),
      text_(new QLabel),
      bar_(new QProgressBar),
      setFolder_(new QPushButton(QStringLiteral("Set the Mail Folder\u2026"))) {
    setObjectName(QStringLiteral("emptyPanel"));
    title_->setObjectName(QStringLiteral("emptyTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignHCenter);
    text_->setObjectName(QStringLiteral("emptyText"));
    text_->setTextFormat(Qt::PlainText);  // may hold an error naming a path
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignHCenter);
    bar_->setObjectName(QStringLiteral("emptyProgress"));
    bar_->setAccessibleName(QStringLiteral("Reading the mail folder"));
    // An equal minimum and maximum of 0 gives a busy indicator, which suits a scan whose total is
    // not known yet. The "%v of %m" text needs a real range, set through progressBar().
    bar_->setRange(0, 0);
    bar_->setFormat(QStringLiteral("%v of %m mail files"));
    setFolder_->setObjectName(QStringLiteral("setFolderButton"));
    setFolder_->setAccessibleName(setFolder_->text());
    connect(setFolder_, &QPushButton::clicked, this, &SalesStatePanel::setFolderRequested);

    auto* layout = new QVBoxLayout(this);
    // The spare height is split 1 to 2 above and below, so the content sits above the middle: of
    // 300 spare pixels, 100 go on top.
    layout->addStretch(1);
    layout->addWidget(title_);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(setFolder_, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

// Works from the font passed in, not from the title's present one, so repeated calls do not
// enlarge it further: 10 points give 13 each time. The font's size must be given in points.
void SalesStatePanel::fitToFont(const QFont& font) {
    QFont title = font;
    title.setPointSizeF(title.pointSizeF() * 1.3);
    title.setBold(true);
    title_->setFont(title);
}

void SalesStatePanel::showState(SalesPageState state, const QString& scanProblem) {
    // The bar and the button are set before the switch, so they are hidden also for the states
    // that return without changing the texts.
    bar_->setVisible(state == SalesPageState::Reading);
    setFolder_->setVisible(state == SalesPageState::NoFolder);
    switch (state) {
        // The switch has no default and names each state, which lets the compiler warn when a new
        // one is added to the enum.
        case SalesPageState::Unknown:
        case SalesPageState::Receipts: return;
        case SalesPageState::Unavailable:
            setTexts(QStringLiteral("No sales history"),
                     QStringLiteral("The sales history is not available."));
            return;
        case SalesPageState::NoFolder:
            setTexts(QStringLiteral("No mail folder yet"),
                     QStringLiteral("Vendlore reads your vendors' receipts from the game's "
                                    "DiscardedMail folder and keeps them here. Tell it where that "
                                    "folder is first."));
            return;
        case SalesPageState::Reading:
            setTexts(QStringLiteral("Reading your mail\u2026"),
                     QStringLiteral("Every vendor receipt in the mail folder is being kept. This "
                                    "takes a moment only the first time."));
            return;
        case SalesPageState::NoReceipts:
            setTexts(QStringLiteral("No receipts yet"),
                     scanProblem.isEmpty()
                         ? QStringLiteral("No vendor receipts were found in the mail folder yet. "
                                          "They show up here once the game has put vendor mail "
                                          "in the DiscardedMail folder.")
                         : QStringLiteral("The mail folder could not be read: ") + scanProblem);
            return;
    }
}

// The accessible names follow the texts, so that a screen reader does not keep announcing an
// earlier state.
void SalesStatePanel::setTexts(const QString& title, const QString& text) {
    title_->setText(title);
    text_->setText(text);
    title_->setAccessibleName(title);
    text_->setAccessibleName(text);
}

// The labels are made without a parent and this object does not take them over; they get an owner
// when the page puts them into its layout through notice() and readOnly().
SalesBanners::SalesBanners(QObject* parent)
    : QObject(parent),
      notice_(MakeBanner(QStringLiteral("historyNotice"), QStringLiteral("Sales history notice"))),
      readOnly_(
          MakeBanner(QStringLiteral("readOnlyBanner"), QStringLiteral("Sales history read-only"))) {
    notice_->installEventFilter(this);
    readOnly_->installEventFilter(this);
}

// Only stores the message. The banner changes at the next showFrom(), so call that afterwards.
void SalesBanners::setReadProblem(const QString& error) {
    readProblem_ =
        error.isEmpty() ? QString() : QStringLiteral("The sales history cannot be read: ") + error;
}

// Rebuilds both banners from scratch on each call, so a message that no longer applies disappears.
// A null `sales` is allowed: a stored read problem is still shown then, and the read-only banner
// is hidden.
void SalesBanners::showFrom(const SalesHistoryService* sales) {
    QStringList lines;
    QString reason;
    if (sales != nullptr && sales->notice()) {
        lines << QString::fromStdString(sales->notice()->text);
        reason = QString::fromStdString(sales->notice()->reason);
    }
    if (!readProblem_.isEmpty()) {
        lines << readProblem_;
    }
    // The archive's notice comes first and the read problem second, each on its own line; with
    // only one of them there is no line break.
    notice_->setText(lines.join(QLatin1Char('\n')));
    notice_->setToolTip(reason);
    notice_->setVisible(!lines.isEmpty());

    const QString readOnly = sales != nullptr ? sales->readOnly() : QString();
    readOnly_->setText(readOnly.isEmpty()
                           ? QString()
                           : QStringLiteral("New mail cannot be added to the sales history: ") +
                                 readOnly);
    readOnly_->setVisible(!readOnly.isEmpty());
    // Must come after the texts and the visibility are set, as the height depends on both.
    fit();
}

// A new width can wrap the text onto more or fewer lines, so the height is worked out again. The
// event is then passed on as usual, so the label still handles its own resize.
bool SalesBanners::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == notice_ || watched == readOnly_)) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

// A wrapped banner asks for the height of its lines at the width it has: else the window does
// not grow for a second line, and the page's other parts are squeezed under each other.
void SalesBanners::fit() {
    for (QLabel* banner : {notice_, readOnly_}) {
        // isHidden() tells whether the banner itself was hidden, while isVisible() would also be
        // false as long as the page is not on screen. A banner due to appear with the page thus
        // gets its height beforehand, and a hidden one drops back to 0.
        banner->setMinimumHeight(banner->isHidden() ? 0 : banner->heightForWidth(banner->width()));
    }
}

}  // namespace vendlore
