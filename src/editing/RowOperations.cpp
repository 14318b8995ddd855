/*
 * Edits single rows of the subtitle list: joining, cutting, removing, retiming and rewriting
 * cells. Each list operation first checks its row, then copies the rows it is about to touch,
 * changes the list, and hands the copies to the history with the number of rows now in their
 * place. Both splits meet in SplitRow and both time shifts in ShiftTime, so their bounds and their
 * recording are kept there. Times are 64-bit microseconds while computed and text in the cells.
 */
#include "editing/RowOperations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/SubtitleList.h"
#include "core/SubtitleText.h"
#include "core/TimeText.h"
#include "editing/EditHistory.h"
#include "support/Gbk.h"

namespace vorlane {
namespace {

// Times a hand-typed cell may give are held to about 31 years either way, so that the sums
// and products below can never overflow 64 bits.
constexpr std::int64_t kTimeLimit = 1'000'000'000'000'000;

// Reads a cell's time for arithmetic. With both ends clamped, the largest intermediate, 2 * end -
// perChar * n in SplitHalf, stays within 4e15, far below the 64-bit limit of about 9.2e18.
std::int64_t TimeOf(std::string_view text) {
    return std::clamp(ParseTimeText(text), -kTimeLimit, kTimeLimit);
}

// Copies rows [first, first + count) for the history; nothing without one.
std::vector<SubtitleRow> RowsForHistory(const SubtitleList& list, int first, int count,
                                        const EditHistory* history) {
    if (!history) {
        return {};
    }
    const auto begin = list.Rows().begin() + first;
    // `first` must be an existing row, which the callers check; only `count` is trimmed at the end
    // of the list.
    return {begin, begin + std::min(count, list.RowCount() - first)};
}

// Call it after the list has changed: RecordRows takes the new rows from the list itself,
// `afterCount` of them from `first`.
void Record(EditHistory* history, const char* description, int first,
            std::vector<SubtitleRow> before, int afterCount) {
    if (history) {
        history->RecordRows(description, first, std::move(before), afterCount);
    }
}

// Row r becomes the left part ending at `splitTime`; a new row with the right part follows it
// from `splitTime` to r's old end.
void SplitRow(SubtitleList& list, int r, std::int64_t splitTime, std::string left,
              std::string right, EditHistory* history) {
    auto before = RowsForHistory(list, r, 1, history);
    const std::string split = FormatTimeText(splitTime);
    // The insertion reads r's old end, so it has to run before the next line overwrites that end
    // with the split time.
    list.InsertRow(r + 1, SubtitleRow::Make(split, list.Row(r).end, std::move(right)));
    list.SetCell(r, kColumnEnd, split);
    list.SetText(r, std::move(left));
    Record(history, "分割", r, std::move(before), 2);
}

enum class Shift { Later, Earlier };

// Moves one time cell by the step and holds it at its neighbour. With an end at 2,000,000, a start
// at 1,950,000 and a step of "100" (100,000), the sum 2,050,000 passes the end, so the start
// becomes 2,000,000. A time already beyond its bound is brought back to that bound.
bool ShiftTime(SubtitleList& list, const CurrentCell& cell, std::string_view stepText, Shift shift,
               EditHistory* history) {
    const int r = cell.row;
    const int c = cell.column;
    if (!list.IsRow(r) || (c != kColumnStart && c != kColumnEnd)) {
        return false;
    }
    const std::int64_t step = TimeStepOf(stepText);
    if (step < 0) {
        return false; // the spinner never gives one; a hand-typed minus is refused, not guessed at
    }
    const std::int64_t value = TimeOf(list.Cell(r, c));
    std::int64_t moved = 0;
    if (shift == Shift::Later) {
        // A start stops at its own end, an end at the next start (the last end is free).
        const bool limited = c == kColumnStart || list.IsRow(r + 1);
        // For the end of the last row this looks below the list; `limited` is then false and the
        // value is not used.
        const std::int64_t limit = c == kColumnStart ? TimeOf(list.Cell(r, kColumnEnd))
                                                     : TimeOf(list.Cell(r + 1, kColumnStart));
        moved = !limited || value + step < limit ? value + step : limit;
    } else {
        // A start stops at the previous end (0 on the first row), an end at its own start.
        std::int64_t floor = 0;
        if (c == kColumnEnd) {
            floor = TimeOf(list.Cell(r, kColumnStart));
        } else if (r > 0) {
            floor = TimeOf(list.Cell(r - 1, kColumnEnd));
        }
        // On the first row a start of 50,000 less 100,000 would be -50,000, so it becomes 0.
        moved = value - step > floor ? value - step : floor;
    }
    std::string text = FormatTimeText(moved);
    // Compared as text, not as time: a cell typed in another form than FormatTimeText writes
    // counts as changed even when its time is the same.
    if (text == list.Cell(r, c)) {
        return false;
    }
    auto before = RowsForHistory(list, r, 1, history);
    list.SetCell(r, c, std::move(text));
    Record(history, shift == Shift::Later ? "加时间" : "减时间", r, std::move(before), 1);
    return true;
}

} // namespace

// Replaces two rows by one, hence two rows copied and one reported. The texts are joined with
// nothing between them.
bool MergeDown(SubtitleList& list, const CurrentCell& cell, EditHistory* history) {
    const int r = cell.row;
    if (!list.IsRow(r) || list.Cell(r + 1, kColumnEnd).empty()) {
        return false;
    }
    auto before = RowsForHistory(list, r, 2, history);
    // End and text are copied out before RemoveRows, since row r + 1 no longer exists afterwards.
    std::string end = list.Row(r + 1).end;
    std::string text = list.Row(r).text + list.Row(r + 1).text;
    list.RemoveRows(r + 1);
    list.SetCell(r, kColumnEnd, std::move(end));
    list.SetText(r, std::move(text));
    Record(history, "合并", r, std::move(before), 1);
    return true;
}

// Five characters from 0 to 1,000,000 give 200,000 per character, a split at 500,000, and two
// characters on the left. With `unlimited`, a single character goes wholly to the right part, and
// an empty text splits at the row's end, leaving the new row without duration.
bool SplitHalf(SubtitleList& list, const CurrentCell& cell, bool unlimited, EditHistory* history) {
    const int r = cell.row;
    if (!list.IsRow(r)) {
        return false;
    }
    const std::string& text = list.Row(r).text;
    const std::int64_t n = CharCount(text);
    if (!unlimited && n < 2) {
        return false;
    }
    const std::int64_t start = TimeOf(list.Row(r).start);
    const std::int64_t end = TimeOf(list.Row(r).end);
    const std::int64_t perChar = n == 0 ? 0 : (end - start) / n;
    // end − perChar × n / 2 may end in one half; doubling keeps it exact, and integer division
    // truncates toward zero as the real number would be.
    const std::int64_t split = (2 * end - perChar * n) / 2;
    const int k = static_cast<int>(n / 2);
    // The halves are cut into strings of their own before SplitRow runs; `text` refers into the
    // list and must not be read once a row has been inserted.
    SplitRow(list, r, split, LeftChars(text, k), RightChars(text, k), history);
    return true;
}

// Works on the editor's text instead of the row's, so the stored text is replaced by the two
// parts. Four characters from 1,000,000 to 2,000,000 with the caret after the first give 250,000
// per character and a split at 1,250,000.
std::optional<EditorText> SplitAtCaret(SubtitleList& list, const CurrentCell& cell,
                                       std::string_view editorText, int caret, bool unlimited,
                                       EditHistory* history) {
    const int r = cell.row;
    if (!list.IsRow(r)) {
        return std::nullopt;
    }
    const std::int64_t n = CharCount(editorText);
    std::string left = LeftChars(editorText, caret);
    std::string right = RightChars(editorText, caret);
    // Counted from the part actually cut rather than taken from `caret`, so the split time and the
    // returned caret agree with the text.
    const int leftCount = CharCount(left);
    if (!unlimited && (leftCount == 0 || CharCount(right) == 0)) {
        return std::nullopt;
    }
    const std::int64_t start = TimeOf(list.Row(r).start);
    const std::int64_t end = TimeOf(list.Row(r).end);
    const std::int64_t perChar = n == 0 ? 0 : (end - start) / n;
    // Copies `left` before the call below moves it away.
    EditorText shown{left, leftCount};
    SplitRow(list, r, start + perChar * leftCount, std::move(left), std::move(right), history);
    return shown;
}

bool DeleteRow(SubtitleList& list, const CurrentCell& cell, EditHistory* history) {
    const int r = cell.row;
    if (!list.IsRow(r)) {
        return false;
    }
    auto before = RowsForHistory(list, r, 1, history);
    list.RemoveRows(r);
    // After the removal, index r is the row that followed. When the last row was deleted there is
    // none, and no selection is set here.
    if (list.IsRow(r)) {
        list.SetSelectedRow(r);
    }
    Record(history, "删除", r, std::move(before), 0);
    return true;
}

bool AddTime(SubtitleList& list, const CurrentCell& cell, std::string_view stepText,
             EditHistory* history) {
    return ShiftTime(list, cell, stepText, Shift::Later, history);
}

bool SubtractTime(SubtitleList& list, const CurrentCell& cell, std::string_view stepText,
                  EditHistory* history) {
    return ShiftTime(list, cell, stepText, Shift::Earlier, history);
}

// "1.2345" gives 1234.5 and so 1234. The clamp is done on the double because converting one
// outside the 64-bit range is undefined.
std::int64_t TimeStepOf(std::string_view stepText) {
    const double micro = std::trunc(LeadingNumber(stepText) * 1000);
    return static_cast<std::int64_t>(
        std::clamp(micro, -static_cast<double>(kTimeLimit), static_cast<double>(kTimeLimit)));
}

// "250" goes up to "350" or down to "150". "100" goes down to "0", which stays, while "50" would
// reach -50 and becomes "1".
std::string StepSpinner(std::string_view stepText, SpinDirection direction) {
    std::int64_t value = LeadingInteger(stepText);
    if (direction == SpinDirection::Up) {
        value += 100;
    } else {
        value -= 100;
        if (value < 0) {
            value = 1;
        }
    }
    return std::to_string(value);
}

// For "abcd" with start 1 and length 2, "a" is kept, "bc" is dropped from the rest, and the caret
// lands at 1 + 4 = 5, before "d". A negative start or length counts as 0.
EditorText InsertLineBreak(std::string_view text, int selectionStart, int selectionLength) {
    const int start = std::max(selectionStart, 0);
    std::string left = LeftChars(text, start);
    const std::string rest = RightChars(text, start);
    EditorText result;
    result.caret = CharCount(left) + CharCount(kLineBreakMarker);
    result.text = std::move(left);
    result.text.append(kLineBreakMarker);
    result.text.append(RightChars(rest, std::max(selectionLength, 0)));
    return result;
}

bool CommitCell(SubtitleList& list, int row, int column, std::string text, EditHistory* history) {
    if (!list.IsRow(row) ||
        (column != kColumnStart && column != kColumnEnd && column != kColumnText)) {
        return false;
    }
    // A copy, not a reference: the row is written first and compared afterwards, and a reference
    // would compare it with itself.
    const SubtitleRow before = list.Row(row);
    if (column == kColumnText) {
        list.SetText(row, std::move(text));
    } else {
        list.SetCell(row, column, std::move(text));
    }
    if (list.Row(row) == before) {
        return false;
    }
    Record(history, "修改", row, {before}, 1);
    return true;
}

} // namespace vorlane
