// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesColumns.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace vendlore {

// Keeps the columns of one table view as wide as their titles, samples and shown texts need, and
// gives the leftover width to the fill column. The view must already have its model, whose signals
// are connected here. Model signals lead to measure, which remembers the widest texts and calls
// resizeColumns only if one grew; font and style changes of the header go to resizeColumns
// directly. That ends in fillRoom, which a resized viewport or a dragged column calls alone. The
// flag resizing_ marks the resizes made here, so that they are not taken for the user's.
ColumnFit::ColumnFit(QTableView* view, int fill, std::vector<ColumnWidth> widths)
    : QObject(view),
      view_(view),
      header_(view->horizontalHeader()),
      viewport_(view->viewport()),
      fill_(fill),
      widths_(std::move(widths)) {
    // Parallel to widths_: measure and leastWidth use one index for both.
    widest_.resize(widths_.size());
    QHeaderView* header = view_->horizontalHeader();
    header->setStretchLastSection(false);
    // Interactive sections can be dragged and also obey resizeSection, which the sizing here
    // relies on.
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Fonts and sizes: the scale arrives as a font change of the view and its header.
    view_->viewport()->installEventFilter(this);
    header->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // The header emits this signal during resizeSection as well, so without the flag every
        // resize made here would call fillRoom again. The fill column is left out, or dragging it
        // would snap it back at once.
        if (column != fill_ && !resizing_) {
            fillRoom();  // the user widened or narrowed another column
        }
    });
    QAbstractItemModel* model = view_->model();
    connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
        forgetMeasured();
        // At most rows 0 to 199 are measured; an empty model gives a last row of -1, and nothing
        // is.
        measure(0, std::min(model->rowCount(), 200) - 1);  // the rows a first look shows
    });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { measure(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                measure(topLeft.row(), bottomRight.row());
            });
    resizeColumns();
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The text widths depend on the font, so every column is sized again; a new viewport width
    // concerns only the fill column.
    if (watched == header_ && (type == QEvent::FontChange || type == QEvent::StyleChange)) {
        resizeColumns();
    } else if (watched == viewport_ && type == QEvent::Resize) {
        fillRoom();
    }
    // The event is only observed: the base class lets it go on to the watched object.
    return QObject::eventFilter(watched, event);
}

// Only rows the model holds: asking for others would make a lazy model load them.
void ColumnFit::measure(int first, int last) {
    const QAbstractItemModel* model = view_->model();
    const QFontMetrics metrics(view_->font());
    bool wider = false;
    for (size_t k = 0; k < widths_.size(); ++k) {
        if (!widths_[k].fitsContent) {
            continue;
        }
        // The text is kept rather than its width in pixels, so it is measured again here in the
        // current font and stays comparable after a font change.
        int widest = metrics.horizontalAdvance(widest_[k]);
        for (int row = std::max(first, 0); row <= last && row < model->rowCount(); ++row) {
            const QString text = model->index(row, widths_[k].column).data().toString();
            const int width = metrics.horizontalAdvance(text);
            if (width > widest) {
                widest = width;
                widest_[k] = text;
                wider = true;
            }
        }
    }
    // One resize after all columns are measured, and none when no text was wider than those
    // before.
    if (wider) {
        resizeColumns();
    }
}

void ColumnFit::forgetMeasured() {
    // Only the texts are emptied; the length must go on matching widths_.
    std::fill(widest_.begin(), widest_.end(), QString());
}

int ColumnFit::leastWidth(const ColumnWidth& width) const {
    const QFontMetrics metrics(view_->font());
    const int padding = 4 * metrics.averageCharWidth();
    // The index comes from the element's address, so `width` must refer to an element of widths_
    // itself; a copy would give a meaningless index.
    const size_t k = static_cast<size_t>(&width - widths_.data());
    const int text =
        std::max(metrics.horizontalAdvance(width.sample), metrics.horizontalAdvance(widest_[k]));
    // With a text of 60 pixels and an average character of 7, the padding is 28 and the text needs
    // 88; a title that needs 95 with its sort arrow wins.
    return std::max(text + padding, view_->horizontalHeader()->sectionSizeHint(width.column));
}

void ColumnFit::resizeColumns() {
    resizing_ = true;
    for (const ColumnWidth& width : widths_) {
        // Each listed column returns to its least width here, also one the user has dragged wider.
        if (width.column != fill_) {
            view_->horizontalHeader()->resizeSection(width.column, leastWidth(width));
        }
    }
    resizing_ = false;
    // Last, because the room left over depends on the final widths of the others.
    fillRoom();
}

// The fill column takes what the others leave of the view's width, and at least its own.
void ColumnFit::fillRoom() {
    QHeaderView* header = view_->horizontalHeader();
    // The header has no such section while the model has too few columns.
    if (fill_ >= header->count()) {
        return;
    }
    const auto own = std::find_if(widths_.begin(), widths_.end(), [this](const ColumnWidth& width) {
        return width.column == fill_;
    });
    const int least = own != widths_.end() ? leastWidth(*own) : header->sectionSizeHint(fill_);
    const int others = header->length() - header->sectionSize(fill_);
    const int room = view_->viewport()->width() - others;
    // In a viewport of 800 pixels with 600 taken by the others, the room is 200. A least width of
    // 150 gives 200; one of 250 stays 250, and the table becomes wider than its view.
    const int width = std::max(least, room);
    if (width != header->sectionSize(fill_)) {
        resizing_ = true;
        header->resizeSection(fill_, width);
        resizing_ = false;
    }
}

}  // namespace vendlore
