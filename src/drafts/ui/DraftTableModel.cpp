/*
 * Holds the loaded drafts as a flat table and pairs each with a tick that belongs to the model,
 * not to the loader's row. A fresh load goes in through SetRows, which carries ticks over by
 * document path. The tick setters announce their changes through dataChanged for the view and
 * ticksChanged for whoever mirrors the overall state, which AllTicked works out on demand.
 */
#include "drafts/ui/DraftTableModel.h"

#include <QPixmap>

#include <unordered_set>

#include "ui/QtText.h"

namespace vorlane {

int DraftTableModel::rowCount(const QModelIndex& parent) const {
    // Under a valid parent there is nothing: a cell of a table has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DraftTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DraftTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Item& item = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case kTickColumn:
        if (role == Qt::CheckStateRole) {
            return item.ticked ? Qt::Checked : Qt::Unchecked;
        }
        break;
    case kThumbnailColumn:
        if (role == Qt::DecorationRole) {
            return item.picture;
        }
        break;
    case kNameColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            return ToQt(item.row.name);
        }
        break;
    case kPathColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            return ToQt(item.row.document);
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant DraftTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case kThumbnailColumn:
        return QStringLiteral("封面");
    case kNameColumn:
        return QStringLiteral("草稿");
    case kPathColumn:
        return QStringLiteral("路径");
    default:
        return QString();
    }
}

void DraftTableModel::SetRows(std::vector<DraftTableRow> rows) {
    // Ticks are gathered before the old rows are cleared. The key is the document path, so a
    // renamed draft with the same document stays ticked, and one that left the list loses its
    // tick.
    std::unordered_set<std::string> ticked;
    for (const Item& item : rows_) {
        if (item.ticked) {
            ticked.insert(item.row.document);
        }
    }
    beginResetModel();
    rows_.clear();
    rows_.reserve(rows.size());
    for (DraftTableRow& row : rows) {
        Item item;
        // The same picture when selected: the view would tint the cover otherwise.
        const QPixmap picture = QPixmap::fromImage(row.thumbnail);
        item.picture.addPixmap(picture, QIcon::Normal);
        item.picture.addPixmap(picture, QIcon::Selected);
        // The path is looked up before the row is moved from on the next line, which may leave it
        // empty.
        item.ticked = ticked.count(row.document) > 0;
        item.row = std::move(row);
        rows_.push_back(std::move(item));
    }
    endResetModel();
    emit ticksChanged();
}

void DraftTableModel::SetTicked(int row, bool ticked) {
    // An unchanged tick returns early, so no signal goes out for it.
    if (row < 0 || row >= rowCount() || rows_[static_cast<std::size_t>(row)].ticked == ticked) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].ticked = ticked;
    const QModelIndex cell = index(row, kTickColumn);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    emit ticksChanged();
}

void DraftTableModel::ToggleTick(int row) {
    if (row >= 0 && row < rowCount()) {
        SetTicked(row, !Ticked(row));
    }
}

void DraftTableModel::SetAllTicked(bool ticked) {
    for (Item& item : rows_) {
        item.ticked = ticked;
    }
    // With no rows, index(-1, ...) would be invalid, so only ticksChanged is emitted.
    if (!rows_.empty()) {
        emit dataChanged(index(0, kTickColumn), index(rowCount() - 1, kTickColumn),
                         {Qt::CheckStateRole});
    }
    emit ticksChanged();
}

bool DraftTableModel::AllTicked() const {
    // Without this the loop below would call an empty table fully ticked.
    if (rows_.empty()) {
        return false;
    }
    for (const Item& item : rows_) {
        if (!item.ticked) {
            return false;
        }
    }
    return true;
}

} // namespace vorlane
