// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QTableView;

namespace vendlore {

// How wide a column of a sales table is: never narrower than its title (with the sort arrow)
// nor than `sample`; a column `fitsContent` also widens to the widest text it has shown.
struct ColumnWidth {
    int column;
    QString sample;
    bool fitsContent = false;
};

// Sizes a table's columns at every text size: each as its ColumnWidth says, and `fill` over
// the room the others leave, so that the table shows no empty strip and clips no title. Owned
// by the view. Rows are measured as they arrive, so a lazily loaded model is never asked for
// rows it has not loaded.
class ColumnFit : public QObject {
    Q_OBJECT

public:
    ColumnFit(QTableView* view, int fill, std::vector<ColumnWidth> widths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void measure(int first, int last);
    void forgetMeasured();
    void resizeColumns();
    void fillRoom();
    int leastWidth(const ColumnWidth& width) const;

    QTableView* view_;
    // Compared with what the filter sees, never called: while the view is destroyed its parts
    // still send events, and it is no table view any more.
    const QObject* header_;
    const QObject* viewport_;
    int fill_;
    std::vector<ColumnWidth> widths_;
    std::vector<QString> widest_;  // per entry of widths_: the widest text shown so far
    bool resizing_ = false;
};

}  // namespace vendlore
