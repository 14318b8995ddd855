#pragma once

namespace vorlane {

// The commands of the nine hotkey slots, carried out by the main window (the same functions
// its buttons call).
class HotkeyCommands {
public:
    virtual ~HotkeyCommands() = default;

    virtual void MergeDown() = 0;        // slot 1
    virtual void SplitHalf() = 0;        // slot 2
    virtual void DeleteRow() = 0;        // slot 3
    virtual void Save() = 0;             // slot 4, in the chosen save format
    virtual void SaveAs() = 0;           // slot 5, in the chosen save format
    virtual void ShowBatchWindow() = 0;  // slot 6
    virtual void ShowHotkeyWindow() = 0; // slot 7: shown and activated
    virtual void NextTrack() = 0;        // slot 8: track number + 1 (the track box clamps it)
    virtual void PreviousTrack() = 0;    // slot 9: track number - 1
};

} // namespace vorlane
