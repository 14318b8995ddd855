#pragma once

#include <QAbstractTableModel>

#include "core/SubtitleList.h"

namespace vorlane {

// The list view's window onto the engine's SubtitleList: the rows exist once, in the list;
// this adapter only reports them to Qt and follows every change the list announces.
class SubtitleTableModel final : public QAbstractTableModel, private SubtitleListObserver {
    Q_OBJECT

public:
    explicit SubtitleTableModel(SubtitleList& list, QObject* parent = nullptr);
    ~SubtitleTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    SubtitleList& list() { return list_; }

signals:
    // The engine list's selected row changed (-1 for none); the view follows it.
    void selectedRowChanged(int row);

private:
    void ListAboutToReset() override;
    void ListReset() override;
    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted(int first, int last) override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved(int first, int last) override;
    void CellChanged(int row, int column) override;
    void SelectionChanged(int row) override;

    SubtitleList& list_;
};

} // namespace vorlane
