#include "editing/SubtitleSearch.h"

#include <algorithm>

#include "core/SubtitleList.h"

namespace vorlane {

void SubtitleSearch::SearchTextChanged(std::string_view text, int selectedRow) {
    if (!text.empty()) {
        position_ = (selectedRow < 0 ? -1 : selectedRow) + 1;
    }
}

int SubtitleSearch::SearchDown(std::string_view text, SubtitleList& list) {
    return Step(text, list, 1);
}

int SubtitleSearch::SearchUp(std::string_view text, SubtitleList& list) {
    return Step(text, list, -1);
}

int SubtitleSearch::Step(std::string_view text, SubtitleList& list, int direction) {
    if (text.empty()) {
        return -1;
    }
    // Rows are 1-based here. A position past the last row (the list was refilled with fewer
    // rows) finds nothing going down; going up, the missing rows are passed over.
    const int count = list.RowCount();
    int k = direction > 0 ? position_ + 1 : std::min(position_ - 1, count);
    for (; k >= 1 && k <= count; k += direction) {
        if (list.Row(k - 1).text.find(text) != std::string::npos) {
            list.SetSelectedRow(k - 1);
            position_ = k;
            return k - 1;
        }
    }
    return -1;
}

} // namespace vorlane
