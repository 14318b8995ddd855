/*
 * Presents a SubtitleList to Qt views as a read-only table. Views pull cell texts through data(),
 * while changes arrive as observer calls that are passed on as Qt model notifications. The list
 * has to announce each reset, insertion and removal both before and after it happens, since every
 * begin call here needs its matching end call.
 */
#include "editing/ui/SubtitleTableModel.h"

#include "ui/QtText.h"

namespace vorlane {

SubtitleTableModel::SubtitleTableModel(SubtitleList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    // The model keeps a reference and unregisters in its destructor, so the list must outlive it.
    list_.AddObserver(this);
}

SubtitleTableModel::~SubtitleTableModel() {
    list_.RemoveObserver(this);
}

int SubtitleTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : list_.RowCount();
}

int SubtitleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kSubtitleColumnCount;
}

QVariant SubtitleTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !list_.IsRow(index.row())) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Only the text column has a tooltip, and it shows the same string as the cell.
        if (role == Qt::ToolTipRole && index.column() != kColumnText) {
            return {};
        }
        return ToQt(list_.Cell(index.row(), index.column()));
    case Qt::TextAlignmentRole:
        return index.column() == kColumnText ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                             : QVariant(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant SubtitleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        // Row numbers count from 1, so section 0 shows 1.
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    if (role == Qt::TextAlignmentRole) {
        return section == kColumnText ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                      : QVariant(Qt::AlignCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case kColumnStart:
        return QStringLiteral("时间(前)");
    case kColumnEnd:
        return QStringLiteral("时间(后)");
    case kColumnCount:
        return QStringLiteral("字数");
    case kColumnText:
        return QStringLiteral("字幕");
    default:
        return QString();
    }
}

void SubtitleTableModel::ListAboutToReset() {
    // Qt needs this before the rows change; after the reset, views drop their old indexes and
    // selection.
    beginResetModel();
}

void SubtitleTableModel::ListReset() {
    endResetModel();
}

void SubtitleTableModel::RowsAboutToBeInserted(int first, int last) {
    // Both ends are inclusive and the empty parent is the table's root: one new row at 4 arrives
    // as 4, 4.
    beginInsertRows({}, first, last);
}

void SubtitleTableModel::RowsInserted(int, int) {
    endInsertRows();
}

void SubtitleTableModel::RowsAboutToBeRemoved(int first, int last) {
    beginRemoveRows({}, first, last);
}

void SubtitleTableModel::RowsRemoved(int, int) {
    endRemoveRows();
}

void SubtitleTableModel::CellChanged(int row, int column) {
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void SubtitleTableModel::SelectionChanged(int row) {
    // Qt models carry no selection, so the row goes out as a separate signal for the view to
    // apply.
    emit selectedRowChanged(row);
}

} // namespace vorlane
