#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace vorlane::x11 {

// The keysym of a Windows virtual-key code, as the hotkey settings store keys; NoSymbol for a
// key X has no symbol for.
KeySym KeysymForVirtualKey(int vk);

// The X modifier mask of a hotkey's modifier set (kModifier*).
unsigned XModifiers(int modifiers);

// The modifiers a hotkey may hold; the lock modifiers are not among them.
inline constexpr unsigned kHotkeyModifiers = ControlMask | ShiftMask | Mod1Mask;

// The keysym that types a character; NoSymbol for control characters without a key.
KeySym KeysymForCharacter(char32_t c);

// The keyboard's key code to keysym table, as the core protocol gives it.
struct KeyboardMap {
    int minCode = 0;
    int maxCode = 0;
    int perCode = 0;
    std::vector<KeySym> syms;

    bool Read(Display* display);
    KeySym Sym(int code, int level) const;
    bool Unused(int code) const;
    // Gives the code the keysym on its first two levels and clears the others.
    void Set(int code, KeySym keysym);
};

} // namespace vorlane::x11
