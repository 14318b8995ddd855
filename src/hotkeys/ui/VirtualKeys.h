#pragma once

#include <Qt>

class QKeyEvent;

namespace vorlane {

// A key press as the hotkey key names describe it: a Windows virtual-key code (0 for a key
// they have no code for) and the modifier state (Ctrl 1, Shift 2, Alt 4, added together).
struct VirtualKeyPress {
    int keyCode = 0;
    int modifierState = 0;
    friend bool operator==(const VirtualKeyPress&, const VirtualKeyPress&) = default;
};

// Qt's key and modifiers turned into that form. Keys are read as a US keyboard places them,
// so a shifted symbol names the key it sits on ("*" typed as Shift+8 is Shift and 8), and the
// keypad's keys keep their own codes (the keypad's * and + are 106 and 107).
VirtualKeyPress VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
VirtualKeyPress VirtualKeyOf(const QKeyEvent& event);

} // namespace vorlane
