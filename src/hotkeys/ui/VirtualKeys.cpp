#include "hotkeys/ui/VirtualKeys.h"

#include <QKeyEvent>

#include <array>

namespace vorlane {
namespace {

// One Qt key and the virtual-key code it stands for. Letters, digits and F-keys follow their
// ranges below; every other key the names can hold, and the shifted symbols of a US keyboard
// (named by the key they sit on), are here.
struct KeyRow {
    int qtKey;
    bool keypad; // the row applies to the key on the numeric keypad only
    int code;
};

constexpr std::array<KeyRow, 60> kKeyRows{{
    // Modifier keys: the names turn them into a prefix.
    {Qt::Key_Control, false, 17},
    {Qt::Key_Shift, false, 16},
    {Qt::Key_Alt, false, 18},
    // Editing and movement keys.
    {Qt::Key_Backspace, false, 8},
    {Qt::Key_Tab, false, 9},
    {Qt::Key_Backtab, false, 9},
    {Qt::Key_Return, false, 13},
    {Qt::Key_Enter, false, 13},
    {Qt::Key_Enter, true, 13},
    {Qt::Key_Pause, false, 19},
    {Qt::Key_Escape, false, 27},
    {Qt::Key_Space, false, 32},
    {Qt::Key_PageUp, false, 33},
    {Qt::Key_PageDown, false, 34},
    {Qt::Key_End, false, 35},
    {Qt::Key_Home, false, 36},
    {Qt::Key_Left, false, 37},
    {Qt::Key_Up, false, 38},
    {Qt::Key_Right, false, 39},
    {Qt::Key_Down, false, 40},
    {Qt::Key_Insert, false, 45},
    {Qt::Key_Delete, false, 46},
    // The numeric keypad.
    {Qt::Key_Asterisk, true, 106},
    {Qt::Key_Plus, true, 107},
    {Qt::Key_Minus, true, 109},
    {Qt::Key_Period, true, 110},
    {Qt::Key_Comma, true, 110},
    {Qt::Key_Slash, true, 111},
    // The punctuation keys of the main keyboard, unshifted and shifted.
    {Qt::Key_Semicolon, false, 186},
    {Qt::Key_Colon, false, 186},
    {Qt::Key_Equal, false, 187},
    {Qt::Key_Plus, false, 187},
    {Qt::Key_Comma, false, 188},
    {Qt::Key_Less, false, 188},
    {Qt::Key_Minus, false, 189},
    {Qt::Key_Underscore, false, 189},
    {Qt::Key_Period, false, 190},
    {Qt::Key_Greater, false, 190},
    {Qt::Key_Slash, false, 191},
    {Qt::Key_Question, false, 191},
    {Qt::Key_QuoteLeft, false, 192},
    {Qt::Key_AsciiTilde, false, 192},
    {Qt::Key_BracketLeft, false, 219},
    {Qt::Key_BraceLeft, false, 219},
    {Qt::Key_Backslash, false, 220},
    {Qt::Key_Bar, false, 220},
    {Qt::Key_BracketRight, false, 221},
    {Qt::Key_BraceRight, false, 221},
    {Qt::Key_Apostrophe, false, 222},
    {Qt::Key_QuoteDbl, false, 222},
    // The shifted digits of the main keyboard.
    {Qt::Key_Exclam, false, '1'},
    {Qt::Key_At, false, '2'},
    {Qt::Key_NumberSign, false, '3'},
    {Qt::Key_Dollar, false, '4'},
    {Qt::Key_Percent, false, '5'},
    {Qt::Key_AsciiCircum, false, '6'},
    {Qt::Key_Ampersand, false, '7'},
    {Qt::Key_Asterisk, false, '8'},
    {Qt::Key_ParenLeft, false, '9'},
    {Qt::Key_ParenRight, false, '0'},
}};

int CodeOf(int key, bool keypad) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return 'A' + (key - Qt::Key_A);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // The keypad's digits are 96 to 105, as with Num Lock on.
        return keypad ? 96 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return 112 + (key - Qt::Key_F1);
    }
    for (const KeyRow& row : kKeyRows) {
        if (row.qtKey == key && row.keypad == keypad) {
            return row.code;
        }
    }
    // A keypad key without a row of its own (the arrows, Home, Enter...) is the main
    // keyboard's key of that name.
    return keypad ? CodeOf(key, false) : 0;
}

} // namespace

VirtualKeyPress VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    VirtualKeyPress press;
    press.keyCode = CodeOf(qtKey, modifiers.testFlag(Qt::KeypadModifier));
    press.modifierState = (modifiers.testFlag(Qt::ControlModifier) ? 1 : 0) |
                          (modifiers.testFlag(Qt::ShiftModifier) ? 2 : 0) |
                          (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
    return press;
}

VirtualKeyPress VirtualKeyOf(const QKeyEvent& event) {
    return VirtualKeyOf(event.key(), event.modifiers());
}

} // namespace vorlane
