#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editing/CurrentCell.h"

namespace vorlane {

class EditHistory;
class SubtitleList;

// The quick edits of single rows: merge, split, delete, time shift, the line-break marker and
// the time-step spinner. They act on the CurrentCell, never on the list's selection, and do
// nothing, silently, when their condition is not met; the bool result says whether they changed
// the list. Characters are counted as CharCount counts them (the GBK walk, a line-break marker
// being four characters). Given a history, each change is recorded there as one undo step.

// Text and caret of the in-place editor, the caret in characters from the start.
struct EditorText {
    std::string text;
    int caret = 0;

    bool operator==(const EditorText&) const = default;
};

// The current row takes the next row's end time and its text appended to its own; the next row
// goes. Nothing when the next row's end time is empty or there is no next row.
bool MergeDown(SubtitleList& list, const CurrentCell& cell, EditHistory* history = nullptr);

// Cuts the current row's text in half by characters; the split time is measured back from the
// end by the per-character duration. A text shorter than two characters is split only when
// `unlimited` (the "无限分" option) is on.
bool SplitHalf(SubtitleList& list, const CurrentCell& cell, bool unlimited,
               EditHistory* history = nullptr);

// Cuts the current row at the editor's caret: `editorText` is the editor's text (uncommitted
// typing included), `caret` the start of its selection. The split time is measured forward from
// the start. Returns what the editor shows afterwards (the left part, caret at its end), or
// nothing when no split was made (caret at either end without `unlimited`).
std::optional<EditorText> SplitAtCaret(SubtitleList& list, const CurrentCell& cell,
                                       std::string_view editorText, int caret, bool unlimited,
                                       EditHistory* history = nullptr);

// Removes the current row and selects the row that takes its place.
bool DeleteRow(SubtitleList& list, const CurrentCell& cell, EditHistory* history = nullptr);

// Move the current start or end time later or earlier by the step typed in "时间差"
// (milliseconds): never past the row's end or the next row's start, never before the row's start,
// the previous row's end or 0. A step that is not a number is 0; a negative step is refused.
bool AddTime(SubtitleList& list, const CurrentCell& cell, std::string_view stepText,
             EditHistory* history = nullptr);
bool SubtractTime(SubtitleList& list, const CurrentCell& cell, std::string_view stepText,
                  EditHistory* history = nullptr);

// The step of a "时间差" text in microseconds: its number × 1000, truncated; 0 for a text that
// is not a number. Negative when a negative number was typed.
std::int64_t TimeStepOf(std::string_view stepText);

enum class SpinDirection { Up, Down };

// The "时间差" text after one click of its spinner: 100 more or less; below 0 it becomes "1".
std::string StepSpinner(std::string_view stepText, SpinDirection direction);

// Puts the line-break marker "（hh）" in place of the selection (or at the caret when the
// selection is empty); returns the new text with the caret after the marker.
EditorText InsertLineBreak(std::string_view text, int selectionStart, int selectionLength);

// Writes the in-place editor's text into a start, end or text cell exactly as typed (a text
// cell also gets its count). False, and nothing recorded, for a cell that cannot be edited or
// when the cell already held the text.
bool CommitCell(SubtitleList& list, int row, int column, std::string text,
                EditHistory* history = nullptr);

} // namespace vorlane
