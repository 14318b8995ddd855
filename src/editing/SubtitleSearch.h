#pragma once

#include <string_view>

namespace vorlane {

class SubtitleList;

// The text search of the correction tab: steps through the rows whose text holds the search
// text (letter case significant, line-break markers included), without wrapping at the ends.
// It remembers where the last search stopped, as a 1-based row number (0: before the first
// row); refilling the list does not reset it.
class SubtitleSearch {
public:
    // The search text changed: a non-empty text makes the search start from the selected row
    // (counted from 0, -1 for none); an empty one leaves the position alone.
    void SearchTextChanged(std::string_view text, int selectedRow);

    // The next matching row below (or above) where the search stands: it is selected in the
    // list and returned (from 0); -1 and nothing changed when there is none. The row where the
    // search stands is not tested again.
    int SearchDown(std::string_view text, SubtitleList& list);
    int SearchUp(std::string_view text, SubtitleList& list);

    int Position() const { return position_; }

private:
    int Step(std::string_view text, SubtitleList& list, int direction);

    int position_ = 0;
};

} // namespace vorlane
