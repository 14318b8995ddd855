#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// Hotkeys are shown and stored as key names: an optional modifier prefix ("Ctrl+ ",
// "Ctrl+ Shift+ ", ... each "+" followed by one space) and a key part ("S", "F5", "PageUp",
// "←"); "无" means no hotkey. Key codes are Windows virtual-key codes on every system.

inline constexpr std::string_view kNoHotkeyName = "无";
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyShift = 16;
inline constexpr int kKeyCtrl = 17;
inline constexpr int kKeyAlt = 18;

// A modifier set (kModifierCtrl/Shift/Alt added together) and a key code; key code 0 is no key.
struct KeyCombo {
    int modifiers = 0;
    int keyCode = 0;
    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// The name of a key event: key code k pressed with modifier state s. Pressing Ctrl and S gives
// "Ctrl+ S", Backspace gives "无", Ctrl alone "Ctrl+ "; keys outside the table (End, Enter and
// the modifier keys themselves among them) give no key part.
std::string KeyName(int keyCode, int modifierState);

// Reads a key name back. Every piece between "+ " is looked up: Ctrl, Shift and Alt add to the
// modifier set, any other piece sets the key code (a later one wins; one outside the table
// gives 0). Letters, F-keys and named keys ignore case; digits and symbols must match exactly.
// "无" gives {0, 0}.
KeyCombo ParseKeyName(std::string_view name);

} // namespace vorlane
