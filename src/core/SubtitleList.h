#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Column numbers of the subtitle list; other code addresses cells by these.
enum SubtitleColumn : int {
    kColumnHidden = 0, // always empty, never read or written
    kColumnStart = 1,  // start time text
    kColumnEnd = 2,    // end time text
    kColumnCount = 3,  // visible character count of the text, as decimal text
    kColumnText = 4,   // subtitle text, line breaks stored as the marker "（hh）"
};
inline constexpr int kSubtitleColumnCount = 5;

// One row of the list: every cell is a text.
struct SubtitleRow {
    std::string start;
    std::string end;
    std::string count;
    std::string text;

    // Builds a row whose count is computed from the text.
    static SubtitleRow Make(std::string start, std::string end, std::string text);
    bool operator==(const SubtitleRow&) const = default;
};

// Told about every change of a SubtitleList, so a view can follow it. The "about to" calls
// come before the change, the others after it.
class SubtitleListObserver {
public:
    virtual ~SubtitleListObserver() = default;
    virtual void ListAboutToReset() {}
    virtual void ListReset() {}
    virtual void RowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void RowsInserted(int /*first*/, int /*last*/) {}
    virtual void RowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void RowsRemoved(int /*first*/, int /*last*/) {}
    virtual void CellChanged(int /*row*/, int /*column*/) {}
    virtual void SelectionChanged(int /*row*/) {}
};

// The ordered rows of the one track shown in the main window. Rows are numbered from 0 in
// insertion order and never sorted; the list holds the rows once (the window's view reads
// them through a thin model). Not thread-safe: it belongs to the window thread.
class SubtitleList {
public:
    int RowCount() const { return static_cast<int>(rows_.size()); }
    bool IsRow(int row) const { return row >= 0 && row < RowCount(); }

    const SubtitleRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const std::vector<SubtitleRow>& Rows() const { return rows_; }

    // The text of a cell; an empty text for column 0, a column out of range or a missing row.
    const std::string& Cell(int row, int column) const;

    // Writes one cell as it is (no count update); ignored for a missing row or column 0.
    void SetCell(int row, int column, std::string text);

    // Writes the text cell and its count.
    void SetText(int row, std::string text);

    // Appends a row; returns its position.
    int AppendRow(SubtitleRow row);

    // Inserts a row before `position` (RowCount() appends); returns its position.
    int InsertRow(int position, SubtitleRow row);

    // Inserts several rows before `position`.
    void InsertRows(int position, std::vector<SubtitleRow> rows);

    // Removes `count` rows starting at `row` (clamped to the list).
    void RemoveRows(int row, int count = 1);

    // Replaces all rows at once.
    void Reset(std::vector<SubtitleRow> rows);
    void Clear() { Reset({}); }

    // The selected row of the view, -1 for none.
    int SelectedRow() const { return selected_; }
    void SetSelectedRow(int row);

    // Empties the list and fills it with one row per line of a track snapshot.
    void LoadTrack(std::string_view snapshot);

    // The snapshot of the list as it is now.
    std::string RenderSnapshot() const;

    void AddObserver(SubtitleListObserver* observer);
    void RemoveObserver(SubtitleListObserver* observer);

private:
    std::vector<SubtitleRow> rows_;
    std::vector<SubtitleListObserver*> observers_;
    int selected_ = -1;
};

// Parses a track snapshot into rows (the rows LoadTrack would show).
std::vector<SubtitleRow> RowsFromSnapshot(std::string_view snapshot);

// The snapshot of a list of rows.
std::string SnapshotFromRows(const std::vector<SubtitleRow>& rows);

// One snapshot line of a row: start "||" end "||" text.
std::string SnapshotLine(const SubtitleRow& row);

} // namespace vorlane
