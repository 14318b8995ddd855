/*
 * Translates virtual-key codes, hotkey modifiers and characters into X keysyms and masks, and
 * keeps a local copy of the keyboard table. Read fills that copy; Sym and Unused then answer from
 * it without asking the server. Set changes the copy alone, which lets typing plan key assignments
 * before it sends them.
 */
#include "platform/x11/X11Keys.h"

#include "platform/HotkeyPlatform.h"

#include <X11/keysym.h>

#include <map>

namespace vorlane::x11 {

KeySym KeysymForVirtualKey(int vk) {
    if (vk >= '0' && vk <= '9') {
        return XK_0 + static_cast<KeySym>(vk - '0');
    }
    if (vk >= 'A' && vk <= 'Z') {
        // Letters take the small keysym, the one a key gives without Shift: 'C' (67) becomes XK_a
        // + 2, XK_c.
        return XK_a + static_cast<KeySym>(vk - 'A');
    }
    if (vk >= 96 && vk <= 105) {
        return XK_KP_0 + static_cast<KeySym>(vk - 96);
    }
    if (vk >= 112 && vk <= 135) {
        // F1 to F24 are consecutive in both numberings: 123 gives XK_F1 + 11, XK_F12.
        return XK_F1 + static_cast<KeySym>(vk - 112);
    }
    static const std::map<int, KeySym> kOthers{
        {8, XK_BackSpace},     {9, XK_Tab},         {13, XK_Return},        {19, XK_Pause},
        {27, XK_Escape},       {32, XK_space},      {33, XK_Prior},         {34, XK_Next},
        {35, XK_End},          {36, XK_Home},       {37, XK_Left},          {38, XK_Up},
        {39, XK_Right},        {40, XK_Down},       {45, XK_Insert},        {46, XK_Delete},
        {106, XK_KP_Multiply}, {107, XK_KP_Add},    {109, XK_KP_Subtract},  {110, XK_KP_Decimal},
        {111, XK_KP_Divide},   {186, XK_semicolon}, {187, XK_equal},        {188, XK_comma},
        {189, XK_minus},       {190, XK_period},    {191, XK_slash},        {192, XK_grave},
        {219, XK_bracketleft}, {220, XK_backslash}, {221, XK_bracketright}, {222, XK_apostrophe},
    };
    const auto found = kOthers.find(vk);
    return found == kOthers.end() ? NoSymbol : found->second;
}

// The result stays within kHotkeyModifiers, the mask applied to a press before it is compared with
// the grabs. Other bits of the input are ignored.
unsigned XModifiers(int modifiers) {
    unsigned mask = 0;
    mask |= (modifiers & kModifierCtrl) ? ControlMask : 0;
    mask |= (modifiers & kModifierShift) ? ShiftMask : 0;
    mask |= (modifiers & kModifierAlt) ? Mod1Mask : 0;
    return mask;
}

KeySym KeysymForCharacter(char32_t c) {
    if (c == U'\n' || c == U'\r') {
        return XK_Return;
    }
    if (c == U'\t') {
        return XK_Tab;
    }
    // What passes is printable: U+00E9 stays 0xE9, while U+20AC becomes 0x010020AC.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return NoSymbol;
    }
    // Latin-1 keysyms equal their code points; every other character has a Unicode keysym.
    return c <= 0xFF ? static_cast<KeySym>(c) : static_cast<KeySym>(0x01000000 | c);
}

bool KeyboardMap::Read(Display* display) {
    XDisplayKeycodes(display, &minCode, &maxCode);
    KeySym* table = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode),
                                        maxCode - minCode + 1, &perCode);
    // After a false return the map must not be used: the code range may be new while syms is still
    // the old table.
    if (table == nullptr || perCode <= 0) {
        if (table != nullptr) {
            XFree(table);
        }
        return false;
    }
    syms.assign(table, table + static_cast<std::ptrdiff_t>(maxCode - minCode + 1) * perCode);
    XFree(table);
    return true;
}

KeySym KeyboardMap::Sym(int code, int level) const {
    if (code < minCode || code > maxCode || level >= perCode) {
        return NoSymbol;
    }
    // One row of perCode keysyms per key code: with minCode 8 and perCode 4, code 10 at level 1 is
    // entry 9.
    return syms[static_cast<std::size_t>((code - minCode) * perCode + level)];
}

bool KeyboardMap::Unused(int code) const {
    for (int level = 0; level < perCode; ++level) {
        if (Sym(code, level) != NoSymbol) {
            return false;
        }
    }
    return true;
}

// The code must lie within minCode and maxCode. Filling both levels makes the character come out
// with or without Shift.
void KeyboardMap::Set(int code, KeySym keysym) {
    for (int level = 0; level < perCode; ++level) {
        syms[static_cast<std::size_t>((code - minCode) * perCode + level)] =
            level < 2 ? keysym : NoSymbol;
    }
}

} // namespace vorlane::x11
