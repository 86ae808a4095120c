// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/history/SalesHistory.h"

namespace vendlore {

// The receipts of a selection, as a table that holds every row id but only the rows of the
// blocks lately shown: a view asking for a row not loaded gets an empty cell at once, and the
// block is asked for through `requestBlock`; setBlock() fills it in. Sorting asks for the ids
// anew in the new order through `sortRequested`.
class SalesTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kBlockRows = 200;
    static constexpr size_t kKeptBlocks = 50;  // about 10,000 rows held at most

    // `generation` tells apart the answers for an older set of ids.
    using RequestBlock =
        std::function<void(uint64_t generation, int block, std::vector<int64_t> ids)>;

    explicit SalesTableModel(RequestBlock requestBlock, QObject* parent = nullptr);

    // Replaces the rows; `firstRows` are the rows of the first block when already at hand.
    void setIds(std::vector<int64_t> ids, std::vector<SalesRow> firstRows = {});
    void setBlock(uint64_t generation, int block, std::vector<SalesRow> rows);
    // A block that could not be loaded may be asked for again.
    void blockFailed(uint64_t generation, int block);

    uint64_t generation() const { return generation_; }
    SalesColumn sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    // The row loaded at `row`, or nullptr.
    const SalesRow* loadedRow(int row) const;
    size_t loadedBlocks() const { return blocks_.size(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void sortRequested(SalesColumn column, bool ascending);

private:
    struct Block {
        std::vector<SalesRow> rows;
        uint64_t lastUse = 0;
    };

    void request(int block) const;
    void forgetOldest();

    RequestBlock requestBlock_;
    std::vector<int64_t> ids_;
    uint64_t generation_ = 0;
    SalesColumn sortColumn_ = SalesColumn::Time;
    bool ascending_ = false;
    // Loaded lazily from const data(); the cache is not part of the model's state.
    mutable std::unordered_map<int, Block> blocks_;
    mutable std::unordered_set<int> asked_;
    mutable uint64_t uses_ = 0;
};

}  // namespace vendlore
