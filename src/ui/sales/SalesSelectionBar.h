// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include "core/history/SalesHistory.h"
#include "ui/sales/SalesChoices.h"
#include "ui/sales/SalesPeriod.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimer;

namespace vendlore {

// What the sales page shows: a period (with a from-to row of its own for a range), an order
// type, the mail folder (offered while the archive holds receipts of others) and a text. Its
// controls go onto further rows when the page is too narrow for one.
class SalesSelectionBar : public QWidget {
    Q_OBJECT

public:
    explicit SalesSelectionBar(QWidget* parent = nullptr);

    // Every folder's receipts; see SalesPage::filter for the folder.
    SalesFilter filter() const;
    // The local days of the chosen period; unbounded ends are invalid.
    PeriodDays days() const;

    ChosenPeriod period() const;
    SalesChoices choices() const;
    // Shows what an earlier page was asked to show, without a change() for it.
    void restore(const ChosenPeriod& period, const SalesChoices& choices);
    // The folder choice is there only while there is more than the current folder to choose;
    // `current` is its path.
    void offerFolders(bool offered, const QString& current);

signals:
    // At once for a choice, Return or a cleared text; after a pause in typing.
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setUpChoices();
    void setUpTextSettle();
    QWidget* buildRangeRow();
    void layOut(QWidget* range);
    void fitToFont();

    QComboBox* period_;
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* orders_;
    QComboBox* folders_;
    QWidget* foldersPair_ = nullptr;  // the choice with its label
    QWidget* range_ = nullptr;
    QLineEdit* text_;
    QTimer* textSettle_;
};

}  // namespace vendlore
