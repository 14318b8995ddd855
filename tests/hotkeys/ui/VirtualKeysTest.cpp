/*
 * Checks the translation from Qt key events to key codes and names with one shared table of cases.
 * The first test runs a case forward: VirtualKeyOf() turns the Qt key and modifiers into a code
 * and a state, and KeyName() turns those into text. The second runs the names backward through
 * ParseKeyName() and expects the same code and state, so a row added to the table is checked in
 * both directions.
 */
#include <gtest/gtest.h>

#include "hotkeys/KeyNames.h"
#include "hotkeys/ui/VirtualKeys.h"

namespace vorlane {
namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
// Qt sets this flag for keys on the numeric pad. It decides between two keys with the same Qt
// value: * with it is code 106, while * with Shift is code 56, the 8 key. It adds nothing to the
// expected state.
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

struct KeyCase {
    const char* what;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    // Stands for the key and not the character: = and + on the main block both give 187, and
    // differ in the Shift bit of the state.
    int code;
    // Sum of Ctrl 1, Shift 2 and Alt 4, so Ctrl with Alt is 5 and all three are 7.
    int state;
    const char* name; // KeyName of the press
};

// Every row of the key table, reached from the key event Qt gives for it.
const KeyCase kCases[] = {
    {"Ctrl alone", Qt::Key_Control, kCtrl, 17, 1, "Ctrl+ "},
    {"Shift alone", Qt::Key_Shift, kShift, 16, 2, "Shift+ "},
    {"Alt alone", Qt::Key_Alt, kAlt, 18, 4, "Alt+ "},
    {"Ctrl reported without its own flag", Qt::Key_Control, kNone, 17, 0, "Ctrl+ "},
    {"0", Qt::Key_0, kNone, 48, 0, "0"},
    {"1", Qt::Key_1, kNone, 49, 0, "1"},
    {"5", Qt::Key_5, kNone, 53, 0, "5"},
    {"9", Qt::Key_9, kNone, 57, 0, "9"},
    {"A", Qt::Key_A, kNone, 65, 0, "A"},
    {"H with Ctrl", Qt::Key_H, kCtrl, 72, 1, "Ctrl+ H"},
    {"K with Ctrl and Alt", Qt::Key_K, kCtrl | kAlt, 75, 5, "Ctrl+ Alt+ K"},
    {"S with Ctrl and Shift", Qt::Key_S, kCtrl | kShift, 83, 3, "Ctrl+ Shift+ S"},
    {"X with all three", Qt::Key_X, kCtrl | kShift | kAlt, 88, 7, "Ctrl+ Shift+ Alt+ X"},
    {"Z", Qt::Key_Z, kNone, 90, 0, "Z"},
    {"F1", Qt::Key_F1, kNone, 112, 0, "F1"},
    {"F5", Qt::Key_F5, kNone, 116, 0, "F5"},
    {"F12", Qt::Key_F12, kNone, 123, 0, "F12"},
    {"F13 has no name", Qt::Key_F13, kNone, 124, 0, "无"},
    {"Space", Qt::Key_Space, kCtrl, 32, 1, "Ctrl+ Space"},
    {"PageUp", Qt::Key_PageUp, kNone, 33, 0, "PageUp"},
    {"PageDown", Qt::Key_PageDown, kNone, 34, 0, "PageDown"},
    {"End has no name", Qt::Key_End, kNone, 35, 0, "无"},
    {"Home", Qt::Key_Home, kNone, 36, 0, "Home"},
    {"left", Qt::Key_Left, kNone, 37, 0, "←"},
    {"up", Qt::Key_Up, kNone, 38, 0, "↑"},
    {"right", Qt::Key_Right, kNone, 39, 0, "→"},
    {"down", Qt::Key_Down, kNone, 40, 0, "↓"},
    {"keypad left (Num Lock off)", Qt::Key_Left, kPad, 37, 0, "←"},
    {"Delete", Qt::Key_Delete, kNone, 46, 0, "Delete"},
    {"keypad *", Qt::Key_Asterisk, kPad, 106, 0, "*"},
    {"keypad +", Qt::Key_Plus, kPad | kCtrl, 107, 1, "Ctrl+ +"},
    {"keypad 7 (Num Lock on)", Qt::Key_7, kPad, 103, 0, "无"},
    {"main * is Shift and 8", Qt::Key_Asterisk, kShift, 56, 2, "Shift+ 8"},
    {"main + is Shift and =", Qt::Key_Plus, kShift, 187, 2, "Shift+ ="},
    {"semicolon", Qt::Key_Semicolon, kNone, 186, 0, "；"},
    {"colon", Qt::Key_Colon, kShift, 186, 2, "Shift+ ；"},
    {"=", Qt::Key_Equal, kNone, 187, 0, "="},
    {"comma", Qt::Key_Comma, kCtrl, 188, 1, "Ctrl+ ，"},
    {"-", Qt::Key_Minus, kNone, 189, 0, "-"},
    {".", Qt::Key_Period, kNone, 190, 0, "."},
    {"/", Qt::Key_Slash, kNone, 191, 0, "/"},
    {"`", Qt::Key_QuoteLeft, kNone, 192, 0, "`"},
    {"~ is Shift and `", Qt::Key_AsciiTilde, kShift, 192, 2, "Shift+ `"},
    {"[", Qt::Key_BracketLeft, kNone, 219, 0, "["},
    {"\\", Qt::Key_Backslash, kNone, 220, 0, "\\"},
    {"]", Qt::Key_BracketRight, kNone, 221, 0, "]"},
    {"'", Qt::Key_Apostrophe, kNone, 222, 0, "'"},
    {"Enter", Qt::Key_Return, kNone, 13, 0, "无"},
    {"keypad Enter", Qt::Key_Enter, kPad, 13, 0, "无"},
    {"Backspace", Qt::Key_Backspace, kNone, 8, 0, "无"},
    {"a key outside the table", Qt::Key_VolumeUp, kNone, 0, 0, "无"},
};

TEST(VirtualKeys, EveryRowOfTheKeyTableFromItsQtKey) {
    for (const KeyCase& c : kCases) {
        const VirtualKeyPress press = VirtualKeyOf(c.qtKey, c.modifiers);
        EXPECT_EQ(press.keyCode, c.code) << c.what;
        EXPECT_EQ(press.modifierState, c.state) << c.what;
        // A modifier pressed alone is named once, whether or not its own flag is set: code 17
        // gives "Ctrl+ " with state 1 and with state 0.
        EXPECT_EQ(KeyName(press.keyCode, press.modifierState), c.name) << c.what;
    }
}

TEST(VirtualKeys, NamesBuiltFromKeysParseBackToTheSameKeys) {
    for (const KeyCase& c : kCases) {
        const std::string_view name = c.name;
        // 无 is shared by several codes, such as 13, 35 and 124, so it cannot lead back to one of
        // them. The test for a modifier alone includes the trailing space, so "Ctrl+ +" for the
        // keypad plus is not skipped.
        if (name == "无" || name.ends_with("+ ")) {
            continue; // no key part to read back
        }
        // KeyCombo takes the state first and the code second, the reverse of KeyName()'s
        // arguments.
        EXPECT_EQ(ParseKeyName(name), (KeyCombo{c.state, c.code})) << c.what;
    }
    // "回车" is read, never built: it is the code of the Enter key.
    EXPECT_EQ(ParseKeyName("回车").keyCode, VirtualKeyOf(Qt::Key_Return, kNone).keyCode);
}

} // namespace
} // namespace vorlane
