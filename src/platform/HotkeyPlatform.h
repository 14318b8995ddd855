#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vorlane {

// A window of any program, as the system names it: an HWND on Windows, an X window id on X11;
// 0 is no window.
using WindowHandle = std::uintptr_t;

// Modifier sets of hotkeys, added together (the same coding a key event's modifier state uses).
inline constexpr int kModifierCtrl = 1;
inline constexpr int kModifierShift = 2;
inline constexpr int kModifierAlt = 4;

// The system services behind the hotkeys: system-wide hotkeys, typing into another program's
// window and finding the window under the mouse pointer. One implementation per system, and a
// recording fake for tests.
class HotkeyPlatform {
public:
    // Receives the id of a registered hotkey each time it is pressed. Implementations may call
    // it on a thread of their own; the receiver hops to its window thread itself.
    using PressHandler = std::function<void(int id)>;

    virtual ~HotkeyPlatform() = default;

    // Registers a system-wide hotkey: a modifier set (kModifier*) and a Windows virtual-key
    // code. Returns an id that no other registration of this object has had, never 0 (a
    // system with a bounded id range may reuse ids once it has run through it); or 0 when the
    // system refuses the combination (another program holds it, it is already registered, or
    // the key is unknown).
    virtual int RegisterGlobalHotkey(int modifiers, int keyCode) = 0;

    // Frees a registration; an id that is not registered is ignored.
    virtual void UnregisterGlobalHotkey(int id) = 0;

    // Delivers the characters of a UTF-8 text to a window as if typed, in order, at its caret.
    // Returns at once without waiting for the window; characters that find no taker are lost.
    virtual void TypeText(WindowHandle window, std::string_view utf8) = 0;

    // The innermost window under the mouse pointer now, whichever program owns it; 0 when the
    // system names none.
    virtual WindowHandle WindowUnderPointer() = 0;

    // Sets the receiver of presses; an empty handler drops them.
    virtual void SetPressHandler(PressHandler handler) = 0;
};

} // namespace vorlane
