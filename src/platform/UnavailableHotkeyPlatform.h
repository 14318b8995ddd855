#pragma once

#include "platform/HotkeyPlatform.h"

namespace vorlane {

// The hotkey service of a session that offers none (no X server to reach, a Wayland session
// without X, windows drawn off screen): every hotkey is refused, nothing is typed, no window
// is named. The program works on without hotkeys.
class UnavailableHotkeyPlatform final : public HotkeyPlatform {
public:
    int RegisterGlobalHotkey(int, int) override { return 0; }
    void UnregisterGlobalHotkey(int) override {}
    void TypeText(WindowHandle, std::string_view) override {}
    WindowHandle WindowUnderPointer() override { return 0; }
    void SetPressHandler(PressHandler) override {}
};

} // namespace vorlane
