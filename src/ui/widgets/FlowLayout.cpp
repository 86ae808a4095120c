// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/FlowLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace vendlore {
namespace {

// The widths an item gets on a row of `room` pixels before the row's spare space is shared.
int PreferredWidth(const QLayoutItem& item, int room) {
    // The minimum wins over the room: a hint of 300 and a minimum of 80 give 200 in a room of 200,
    // but 80 in a room of 50, where the item sticks out.
    const int least = item.minimumSize().width();
    return std::max(least, std::min(item.sizeHint().width(), room));
}

int HeightAt(const QLayoutItem& item, int width) {
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

// The layout owns its items; takeAt() returns null once none is left, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return items_.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    // QList::takeAt() needs a valid index, while QLayout's callers count on null past the end.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::count() const {
    return static_cast<int>(items_.size());
}

Qt::Orientations FlowLayout::expandingDirections() const {
    Qt::Orientations directions;
    for (const QLayoutItem* item : items_) {
        directions |= item->expandingDirections();
    }
    return directions;
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // A trial run of the code that places the items, so the height promised and the height used
    // come from the same row breaks.
    return arrange(QRect(0, 0, width, 0), false);
}

// As narrow as its widest item: every item may have a row of its own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        // Empty items, such as those of hidden widgets, take no room here, in sizeHint() or in
        // arrange().
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// Everything on one row.
QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The gap goes only between items: widths 50, 70 and 30 with a gap of 6 make 162.
        width += (width > 0 ? gap() : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Fills rows from left to right, and places the items only when `apply` is set. Returns the height
// needed, margins included, or 0 when there is nothing to show.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Margins wider than the rectangle would leave a negative width.
    const int room = std::max(1, area.width());
    int top = area.top();
    auto next = items_.cbegin();
    while (next != items_.cend()) {
        // The items of one row and their widths.
        QList<std::pair<QLayoutItem*, int>> row;
        int used = 0;
        int growing = 0;
        for (; next != items_.cend(); ++next) {
            if ((*next)->isEmpty()) {
                continue;
            }
            const int width = PreferredWidth(**next, room);
            const int before = row.isEmpty() ? 0 : gap();
            // The first item is taken however wide it is. If it were refused, the row would stay
            // empty and the loop below would end with items left over.
            if (!row.isEmpty() && used + before + width > room) {
                break;
            }
            used += before + width;
            growing += ((*next)->expandingDirections() & Qt::Horizontal) ? 1 : 0;
            row.append({*next, width});
        }
        // Only empty items were left.
        if (row.isEmpty()) {
            break;
        }
        // The spare space goes to the growing items, in equal shares.
        int spare = std::max(0, room - used);
        int height = 0;
        for (auto& [item, width] : row) {
            if (growing > 0 && (item->expandingDirections() & Qt::Horizontal)) {
                // Dividing what remains by the items still to be served leaves no pixel over: 10
                // spare pixels among three become 3, 3 and 4.
                const int share = spare / growing;
                width += share;
                spare -= share;
                --growing;
            }
            // Asked only after the width is final, as a wrapping item's height depends on it.
            height = std::max(height, HeightAt(*item, width));
        }
        // Needs a second pass, because centring an item takes the height of the whole row.
        if (apply) {
            int left = area.left();
            for (const auto& [item, width] : row) {
                const int itemHeight = std::min(height, HeightAt(*item, width));
                item->setGeometry(QRect(left, top + (height - itemHeight) / 2, width, itemHeight));
                left += width + gap();
            }
        }
        top += height + gap();
    }
    if (top == area.top()) {
        return 0;  // nothing shown
    }
    // Takes back the gap added after the last row. With margins of 9, two rows of 20 and a gap of
    // 6, `top` ends at 61 and the result is 64.
    return top - gap() - rect.top() + contentsMargins().bottom();
}

// The layout's spacing, which follows the style's unless set.
int FlowLayout::gap() const {
    // spacing() can be -1 when the style names no single value, which would make items overlap.
    return std::max(0, spacing());
}

}  // namespace vendlore
