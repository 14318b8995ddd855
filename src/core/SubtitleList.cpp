/*
 * Holds the rows of one track and announces row, cell and selection changes to observers.
 * Inserting, removing and resetting follow one order: settle the positions, announce, change
 * rows_, announce again; the last two then clear a selection that lies past the new end. LoadTrack
 * and RenderSnapshot go through the free functions that turn snapshot text into rows and back.
 * Observers are not owned, and no callback may add or remove one, because the loops run over that
 * same vector.
 */
#include "core/SubtitleList.h"

#include <algorithm>

#include "core/SnapshotLine.h"
#include "core/SubtitleText.h"
#include "core/TextCut.h"

namespace vorlane {
namespace {

// Cell returns a reference, so its empty answer has to outlive the call.
const std::string kEmpty;

std::string* CellOf(SubtitleRow& row, int column) {
    switch (column) {
    case kColumnStart:
        return &row.start;
    case kColumnEnd:
        return &row.end;
    case kColumnCount:
        return &row.count;
    case kColumnText:
        return &row.text;
    default:
        return nullptr;
    }
}

} // namespace

SubtitleRow SubtitleRow::Make(std::string start, std::string end, std::string text) {
    SubtitleRow row;
    row.start = std::move(start);
    row.end = std::move(end);
    // Has to come before the text is moved into the row.
    row.count = std::to_string(VisibleCharCount(text));
    row.text = std::move(text);
    return row;
}

const std::string& SubtitleList::Cell(int row, int column) const {
    if (!IsRow(row)) {
        return kEmpty;
    }
    // The cast only lets readers share CellOf with SetCell; nothing is written through the pointer
    // here.
    const std::string* cell = CellOf(const_cast<SubtitleRow&>(Row(row)), column);
    return cell ? *cell : kEmpty;
}

void SubtitleList::SetCell(int row, int column, std::string text) {
    if (!IsRow(row)) {
        return;
    }
    std::string* cell = CellOf(rows_[static_cast<std::size_t>(row)], column);
    if (!cell) {
        return;
    }
    *cell = std::move(text);
    for (auto* o : observers_) {
        o->CellChanged(row, column);
    }
}

void SubtitleList::SetText(int row, std::string text) {
    if (!IsRow(row)) {
        return;
    }
    // Counted before the text is moved away. Observers then get two CellChanged calls, text first,
    // and during that first call the count cell still holds the old number.
    const std::string count = std::to_string(VisibleCharCount(text));
    SetCell(row, kColumnText, std::move(text));
    SetCell(row, kColumnCount, count);
}

int SubtitleList::AppendRow(SubtitleRow row) {
    return InsertRow(RowCount(), std::move(row));
}

int SubtitleList::InsertRow(int position, SubtitleRow row) {
    // A position out of range is pulled in, not refused: in a list of 3 rows, 99 becomes 3 and -5
    // becomes 0. The corrected position is what the caller gets back.
    position = std::clamp(position, 0, RowCount());
    for (auto* o : observers_) {
        o->RowsAboutToBeInserted(position, position);
    }
    rows_.insert(rows_.begin() + position, std::move(row));
    for (auto* o : observers_) {
        o->RowsInserted(position, position);
    }
    return position;
}

void SubtitleList::InsertRows(int position, std::vector<SubtitleRow> rows) {
    // An empty batch would give a last row before the first, so it ends here without any
    // announcement.
    if (rows.empty()) {
        return;
    }
    position = std::clamp(position, 0, RowCount());
    // The announced range includes both ends: 3 rows at position 2 are rows 2 to 4.
    const int last = position + static_cast<int>(rows.size()) - 1;
    for (auto* o : observers_) {
        o->RowsAboutToBeInserted(position, last);
    }
    rows_.insert(rows_.begin() + position, std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    for (auto* o : observers_) {
        o->RowsInserted(position, last);
    }
}

void SubtitleList::RemoveRows(int row, int count) {
    if (!IsRow(row) || count <= 0) {
        return;
    }
    // Limiting the count by subtraction keeps the sums below from overflowing. Row 3 with count 10
    // in a list of 5 removes 2 rows, and last is 4.
    count = std::min(count, RowCount() - row);
    const int last = row + count - 1;
    for (auto* o : observers_) {
        o->RowsAboutToBeRemoved(row, last);
    }
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    for (auto* o : observers_) {
        o->RowsRemoved(row, last);
    }
    // Comes after RowsRemoved, so observers know of the shorter list before they hear
    // SelectionChanged(-1).
    if (selected_ >= RowCount()) {
        SetSelectedRow(-1);
    }
}

void SubtitleList::Reset(std::vector<SubtitleRow> rows) {
    for (auto* o : observers_) {
        o->ListAboutToReset();
    }
    rows_ = std::move(rows);
    for (auto* o : observers_) {
        o->ListReset();
    }
    if (selected_ >= RowCount()) {
        SetSelectedRow(-1);
    }
}

void SubtitleList::SetSelectedRow(int row) {
    // Any missing row becomes -1 before the comparison, so clearing an already empty selection
    // stays silent.
    if (!IsRow(row)) {
        row = -1;
    }
    if (row == selected_) {
        return;
    }
    selected_ = row;
    for (auto* o : observers_) {
        o->SelectionChanged(row);
    }
}

void SubtitleList::LoadTrack(std::string_view snapshot) {
    Reset(RowsFromSnapshot(snapshot));
}

std::string SubtitleList::RenderSnapshot() const {
    return SnapshotFromRows(rows_);
}

void SubtitleList::AddObserver(SubtitleListObserver* observer) {
    // A null or repeated observer is ignored; a repeated one would otherwise hear each change
    // twice.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void SubtitleList::RemoveObserver(SubtitleListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::vector<SubtitleRow> RowsFromSnapshot(std::string_view snapshot) {
    std::vector<SubtitleRow> rows;
    for (const auto line : CutText(snapshot, "\r\n")) {
        // An empty line between others still makes a row, with empty cells, while a line break at
        // the very end adds none. Incomplete lines are kept too, their missing fields empty.
        const SnapshotFields fields = ParseSnapshotLine(line);
        SubtitleRow row;
        row.start = std::string(fields.start);
        row.end = std::string(fields.end);
        row.text = std::string(fields.text);
        row.count = std::to_string(VisibleCharCount(row.text));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string SnapshotLine(const SubtitleRow& row) {
    return FormatSnapshotLine(row.start, row.end, row.text);
}

std::string SnapshotFromRows(const std::vector<SubtitleRow>& rows) {
    std::string out;
    std::size_t size = 0;
    for (const auto& row : rows) {
        // Room for two separators (4 bytes) and one line break (2 bytes) per row.
        size += row.start.size() + row.end.size() + row.text.size() + 6;
    }
    out.reserve(size);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            out.append("\r\n");
        }
        AppendSnapshotLine(out, rows[i].start, rows[i].end, rows[i].text);
    }
    return out;
}

} // namespace vorlane
