#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <vector>

#include "drafts/ui/DraftTableLoader.h"

namespace vorlane {

// The grid 高级表格 of the draft table: column 0 the tick, 1 the thumbnail, 2 the draft's name,
// 3 the path of its timeline document, one row per draft in catalog order.
class DraftTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kTickColumn = 0, kThumbnailColumn, kNameColumn, kPathColumn, kColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Replaces the rows with a fresh load. A draft still listed keeps its tick.
    void SetRows(std::vector<DraftTableRow> rows);

    const DraftTableRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)].row; }
    bool Ticked(int row) const { return rows_[static_cast<std::size_t>(row)].ticked; }
    void SetTicked(int row, bool ticked);
    void ToggleTick(int row);
    void SetAllTicked(bool ticked);
    // True when there are rows and every one is ticked.
    bool AllTicked() const;

signals:
    void ticksChanged();

private:
    struct Item {
        DraftTableRow row;
        QIcon picture;
        bool ticked = false;
    };
    std::vector<Item> rows_;
};

} // namespace vorlane
