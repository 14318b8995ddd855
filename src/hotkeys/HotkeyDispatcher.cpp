/*
 * Looks a pressed hotkey's id up in the live state of HotkeySettings on each press, so there is no
 * map here to refresh after keys are registered or freed. A slot hit calls its command; otherwise
 * a row hit hands its snippet to the platform.
 */
#include "hotkeys/HotkeyDispatcher.h"

#include "hotkeys/HotkeyCommands.h"
#include "hotkeys/HotkeySettings.h"
#include "platform/HotkeyPlatform.h"

namespace vorlane {

HotkeyDispatcher::HotkeyDispatcher(const HotkeySettings& settings, HotkeyCommands& commands,
                                   HotkeyPlatform& platform)
    : settings_(settings), commands_(commands), platform_(platform) {}

bool HotkeyDispatcher::OnHotkey(int id) {
    // Ids of real registrations are never 0; 0 marks every slot and row without one.
    if (id == 0) {
        // Without this exit, id 0 would match the first unregistered slot and run its command.
        return false;
    }
    for (int slot = 1; slot <= HotkeySettings::kSlotCount; ++slot) {
        if (settings_.Slot(slot).registeredId != id) {
            continue;
        }
        switch (slot) {
        case 1:
            commands_.MergeDown();
            break;
        case 2:
            commands_.SplitHalf();
            break;
        case 3:
            commands_.DeleteRow();
            break;
        case 4:
            commands_.Save();
            break;
        case 5:
            commands_.SaveAs();
            break;
        case 6:
            commands_.ShowBatchWindow();
            break;
        case 7:
            commands_.ShowHotkeyWindow();
            break;
        case 8:
            commands_.NextTrack();
            break;
        default:
            // The loop bounds leave only slot 9 here; a tenth slot would also land here until it
            // gets its own case.
            commands_.PreviousTrack();
            break;
        }
        return true;
    }
    for (const TextHotkeyRow& row : settings_.TextRows()) {
        // The check box is not consulted: a row unticked after registering still types until its
        // id is freed.
        if (row.id == id) {
            platform_.TypeText(platform_.WindowUnderPointer(), row.snippet);
            return true;
        }
    }
    return false;
}

} // namespace vorlane
