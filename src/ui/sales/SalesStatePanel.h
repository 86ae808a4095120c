// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>

class QEvent;
class QFont;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vendlore {

class Preferences;
class SalesHistoryService;

// What the Sales page can show: nothing yet, one of the empty states, or the receipts.
enum class SalesPageState { Unknown, Unavailable, NoFolder, Reading, NoReceipts, Receipts };

// The state for what the archive has answered so far: `anyStored` is unknown until its first
// answer, `answerDue` while a finished scan's receipts have not been read yet, `firstRead`
// while the mail folder is read for the first time (its figures not there yet, the others'
// not its own).
SalesPageState ChooseSalesState(const SalesHistoryService* sales, const Preferences* preferences,
                                std::optional<bool> anyStored, bool answerDue, bool firstRead);

// The panel shown while there are no receipts to show: why, the scan's progress while the mail
// folder is read, and the way to the settings while no folder is set.
class SalesStatePanel : public QWidget {
    Q_OBJECT

public:
    explicit SalesStatePanel(QWidget* parent = nullptr);

    // Says why there is nothing to show; `scanProblem` is why the mail folder could not be read.
    // The texts stay as they were for the states that do not show the panel.
    void showState(SalesPageState state, const QString& scanProblem);
    // The title follows the page's text size.
    void fitToFont(const QFont& font);
    QProgressBar* progressBar() const { return bar_; }

signals:
    void setFolderRequested();

private:
    void setTexts(const QString& title, const QString& text);

    QLabel* title_;
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* setFolder_;
};

// The framed lines above the Sales page: what the archive says about itself and why new mail
// cannot be added, each shown only while it has something to say.
class SalesBanners : public QObject {
    Q_OBJECT

public:
    explicit SalesBanners(QObject* parent);

    QLabel* notice() const { return notice_; }
    QLabel* readOnly() const { return readOnly_; }
    // Why the page's last read failed, shown until one succeeds (an empty `error`).
    void setReadProblem(const QString& error);
    void showFrom(const SalesHistoryService* sales);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QLabel* notice_;
    QLabel* readOnly_;
    QString readProblem_;
};

}  // namespace vendlore
