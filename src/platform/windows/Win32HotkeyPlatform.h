#pragma once

#include "platform/HotkeyPlatform.h"

#include <set>

namespace vorlane {

// HotkeyPlatform for Windows: RegisterHotKey on a message-only window of this object, typed
// characters posted as WM_CHAR messages, WindowFromPoint for the window under the pointer.
// Create and use it on the window thread: WM_HOTKEY comes through that thread's message loop,
// so presses are delivered on it. windows.h stays inside the source file.
class Win32HotkeyPlatform final : public HotkeyPlatform {
public:
    Win32HotkeyPlatform();
    ~Win32HotkeyPlatform() override;
    Win32HotkeyPlatform(const Win32HotkeyPlatform&) = delete;
    Win32HotkeyPlatform& operator=(const Win32HotkeyPlatform&) = delete;

    // False when the receiving window could not be made; every hotkey is then refused.
    bool IsReady() const { return window_ != nullptr; }

    // Ids count up through the range RegisterHotKey leaves to programs (1 to 0xBFFF), skipping
    // those in use, and start again at 1 after the last.
    int RegisterGlobalHotkey(int modifiers, int keyCode) override;
    void UnregisterGlobalHotkey(int id) override;
    // One posted WM_CHAR per UTF-16 code unit; nothing waits for the target window.
    void TypeText(WindowHandle window, std::string_view utf8) override;
    WindowHandle WindowUnderPointer() override;
    void SetPressHandler(PressHandler handler) override { handler_ = std::move(handler); }

private:
    friend void DeliverWin32Hotkey(Win32HotkeyPlatform& platform, int id);

    void* window_ = nullptr; // HWND
    std::set<int> registered_;
    int nextId_ = 1;
    PressHandler handler_;
};

} // namespace vorlane
