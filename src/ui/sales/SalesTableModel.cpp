// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/SalesTableModel.h"

#include <algorithm>
#include <array>

#include "ui/sales/SalesNumbers.h"

namespace vendlore {
namespace {

// Serves the receipts table from a list of ids and a limited cache of row blocks. When data()
// meets a block that is not cached, it requests it once and returns an empty cell; setBlock()
// later stores the rows and tells the view to repaint. Each setIds() starts a new generation,
// which makes answers still under way for the old ids recognisable, so they are dropped. A use
// counter stamps the blocks, and the one unused for longest goes first when room is needed. The
// column table drives the cells, the headers and the sorting alike.
struct ColumnInfo {
    SalesColumn column;
    const char* title;
    bool number;
};

// A column's position here is its index in the view. data(), headerData() and sort() all look it
// up by that index, so moving an entry moves the column everywhere.
constexpr std::array<ColumnInfo, 9> kColumns{{
    {SalesColumn::Time, "Time", false},
    {SalesColumn::Item, "Item", false},
    {SalesColumn::Quantity, "Quantity", true},
    {SalesColumn::Price, "Gold", true},
    {SalesColumn::OrderType, "Order", false},
    {SalesColumn::Buyer, "Buyer", false},
    {SalesColumn::Seller, "Seller", false},
    {SalesColumn::Location, "Location", false},
    {SalesColumn::MailFile, "Mail File", false},
}};

QVariant Shown(const SalesRow& row, SalesColumn column) {
    switch (column) {
        case SalesColumn::Time: return ShownTime(row);
        case SalesColumn::Item: return QString::fromStdString(row.item);
        case SalesColumn::Quantity: return Grouped(row.quantity);
        case SalesColumn::Price: return Grouped(row.price);
        case SalesColumn::OrderType: return ShownOrderType(row.orderType);
        case SalesColumn::Buyer: return QString::fromStdString(row.buyer);
        case SalesColumn::Seller: return QString::fromStdString(row.seller);
        case SalesColumn::Location: return QString::fromStdString(row.location);
        case SalesColumn::MailFile: return QString::fromStdString(row.mailFile);
    }
    return {};
}

}  // namespace

SalesTableModel::SalesTableModel(RequestBlock requestBlock, QObject* parent)
    : QAbstractTableModel(parent), requestBlock_(std::move(requestBlock)) {}

// Ids, cache and pending requests change together inside the reset, so the view never sees old
// rows under new ids.
void SalesTableModel::setIds(std::vector<int64_t> ids, std::vector<SalesRow> firstRows) {
    beginResetModel();
    ids_ = std::move(ids);
    ++generation_;
    blocks_.clear();
    // Requests under way belong to the old generation and will be ignored, so their block numbers
    // must be free to be asked for again.
    asked_.clear();
    if (!firstRows.empty()) {
        // Without this the first screen would be blank until block 0 had been requested and
        // answered.
        blocks_[0] = Block{std::move(firstRows), ++uses_};
    }
    endResetModel();
}

void SalesTableModel::setBlock(uint64_t generation, int block, std::vector<SalesRow> rows) {
    if (generation != generation_) {
        return;  // for ids that are no longer shown
    }
    asked_.erase(block);
    const int first = block * kBlockRows;
    // The last block may be short: with 450 ids, block 2 starts at 400 and holds min(200, 50) = 50
    // rows. A block past the end gives 0 or less and is dropped.
    const int count = std::min(kBlockRows, static_cast<int>(ids_.size()) - first);
    if (count <= 0) {
        return;
    }
    // A receipt forgotten meanwhile leaves a gap; the rows keep their places by id.
    std::vector<SalesRow> placed(static_cast<size_t>(count));
    auto next = rows.begin();
    // Walks ids and rows side by side, so `rows` must be in the order of the ids. For ids 7, 8, 9
    // and rows 7, 9, the second place keeps its default row and 9 still lands in the third.
    for (int k = 0; k < count && next != rows.end(); ++k) {
        if (next->id == ids_[static_cast<size_t>(first + k)]) {
            placed[static_cast<size_t>(k)] = std::move(*next++);
        }
    }
    // Makes room before the insertion, so that the cache does not grow beyond kKeptBlocks.
    forgetOldest();
    blocks_[block] = Block{std::move(placed), ++uses_};
    emit dataChanged(index(first, 0), index(first + count - 1, columnCount() - 1));
}

// Without this the block would stay marked as asked for, and its rows would remain blank until the
// next setIds().
void SalesTableModel::blockFailed(uint64_t generation, int block) {
    if (generation == generation_) {
        asked_.erase(block);
    }
}

void SalesTableModel::forgetOldest() {
    while (blocks_.size() >= kKeptBlocks) {
        const auto oldest = std::min_element(
            blocks_.begin(), blocks_.end(),
            [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        blocks_.erase(oldest);
    }
}

// Only looks: it neither requests a missing block nor counts as a use of it. An id of 0 marks a
// gap left by setBlock() and gives nullptr too. The pointer is good only until the cache next
// changes.
const SalesRow* SalesTableModel::loadedRow(int row) const {
    const auto block = blocks_.find(row / kBlockRows);
    if (block == blocks_.end()) {
        return nullptr;
    }
    const size_t at = static_cast<size_t>(row % kBlockRows);
    if (at >= block->second.rows.size() || block->second.rows[at].id == 0) {
        return nullptr;
    }
    return &block->second.rows[at];
}

void SalesTableModel::request(int block) const {
    // A view asks for many cells of the same block while painting; only the first of them sends a
    // request.
    if (!asked_.insert(block).second) {
        return;
    }
    const auto first = ids_.begin() + static_cast<ptrdiff_t>(block) * kBlockRows;
    // Cuts the range at the end of the ids, since the last block may hold fewer than kBlockRows.
    const auto last = first + std::min<ptrdiff_t>(kBlockRows, ids_.end() - first);
    requestBlock_(generation_, block, std::vector<int64_t>(first, last));
}

int SalesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int SalesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant SalesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ColumnInfo& column = kColumns[static_cast<size_t>(index.column())];
    // Alignment depends on the column alone, so it is answered before the cache is touched and
    // does not cause a load.
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(column.number ? Qt::AlignRight | Qt::AlignVCenter
                                                               : Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const auto block = blocks_.find(index.row() / kBlockRows);
    if (block == blocks_.end()) {
        request(index.row() / kBlockRows);
        return {};
    }
    // Marks the block as just used, which keeps the blocks on screen from being the next to go.
    block->second.lastUse = ++uses_;
    const SalesRow* row = loadedRow(index.row());
    // The block is loaded but this row is a gap, so the cell stays empty and nothing is requested
    // again.
    if (row == nullptr) {
        return {};
    }
    if (role == Qt::ToolTipRole) {
        switch (column.column) {
            case SalesColumn::Time: return TimeToolTip(*row);
            case SalesColumn::MailFile: return QString::fromStdString(row->mailPath);
            default: return {};
        }
    }
    return Shown(*row, column.column);
}

QVariant SalesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(kColumns.size())) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(kColumns[static_cast<size_t>(section)].title);
    }
    if (role == Qt::TextAlignmentRole && kColumns[static_cast<size_t>(section)].number) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Does not reorder anything itself, since most rows may not be loaded. It records the choice and
// announces it; the rows move when setIds() brings the ids in the new order.
void SalesTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= static_cast<int>(kColumns.size())) {
        return;
    }
    sortColumn_ = kColumns[static_cast<size_t>(column)].column;
    ascending_ = order == Qt::AscendingOrder;
    emit sortRequested(sortColumn_, ascending_);
}

}  // namespace vendlore
