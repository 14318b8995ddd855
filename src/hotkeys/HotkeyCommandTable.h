#pragma once

#include "hotkeys/HotkeyCommands.h"

#include <functional>

namespace vorlane {

// HotkeyCommands filled with functions, so the window that owns the commands can hand each
// slot the very function its button or menu calls. A slot without a function does nothing.
struct HotkeyCommandTable final : HotkeyCommands {
    std::function<void()> mergeDown;
    std::function<void()> splitHalf;
    std::function<void()> deleteRow;
    std::function<void()> save;
    std::function<void()> saveAs;
    std::function<void()> showBatchWindow;
    std::function<void()> showHotkeyWindow;
    std::function<void()> nextTrack;
    std::function<void()> previousTrack;

    void MergeDown() override { Run(mergeDown); }
    void SplitHalf() override { Run(splitHalf); }
    void DeleteRow() override { Run(deleteRow); }
    void Save() override { Run(save); }
    void SaveAs() override { Run(saveAs); }
    void ShowBatchWindow() override { Run(showBatchWindow); }
    void ShowHotkeyWindow() override { Run(showHotkeyWindow); }
    void NextTrack() override { Run(nextTrack); }
    void PreviousTrack() override { Run(previousTrack); }

private:
    static void Run(const std::function<void()>& command) {
        if (command) {
            command();
        }
    }
};

} // namespace vorlane
