#pragma once

namespace vorlane {

// The list cell that row operations and hotkeys act on: the cell last clicked or reached with
// the arrow keys, never the list's selection. It is not reset when the list is refilled, so its
// row may lie past the last row; operations then do nothing.
struct CurrentCell {
    int row = 0;    // from 0; -1 for none
    int column = 0; // a SubtitleColumn; -1 for none

    bool operator==(const CurrentCell&) const = default;
};

} // namespace vorlane
