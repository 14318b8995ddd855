/*
 * Turns a key press into the text of a hotkey, and such text back into modifiers and a key code.
 * Writing joins two halves found separately: a prefix chosen from the modifier state and a key
 * part looked up by code. Reading cuts the text at "+ " and looks up each piece on its own. Both
 * directions share one constant table that accepts more spellings than it writes, so a name that
 * was read may be written back differently.
 */
#include "hotkeys/KeyNames.h"

#include "core/TextCut.h"
#include "platform/HotkeyPlatform.h"

#include <array>
#include <optional>

namespace vorlane {
namespace {

// One row of the key table besides letters, digits and F-keys. `built` rows are what KeyName
// writes; the parser accepts them all.
struct NamedKey {
    std::string_view name;
    int code;
    bool built;
    bool ignoreCase;
};

// Code 192 has two rows: it is written as "`", while "~" is only read. The modifier rows are not
// built because ModifierPrefix writes them; with built set, Ctrl alone would come out as "Ctrl+
// Ctrl".
constexpr std::array<NamedKey, 27> kNamedKeys{{
    {"Ctrl", kKeyCtrl, false, true}, {"Shift", kKeyShift, false, true},
    {"Alt", kKeyAlt, false, true},   {"Space", 32, true, true},
    {"PageUp", 33, true, true},      {"PageDown", 34, true, true},
    {"End", 35, false, true},        {"Home", 36, true, true},
    {"←", 37, true, false},          {"↑", 38, true, false},
    {"→", 39, true, false},          {"↓", 40, true, false},
    {"Delete", 46, true, true},      {"*", 106, true, false},
    {"+", 107, true, false},         {"；", 186, true, false},
    {"=", 187, true, false},         {"，", 188, true, false},
    {"-", 189, true, false},         {".", 190, true, false},
    {"/", 191, true, false},         {"`", 192, true, false},
    {"~", 192, false, false},        {"[", 219, true, false},
    {"\\", 220, true, false},        {"]", 221, true, false},
    {"'", 222, true, false},
}};

constexpr int kKeyF1 = 112;
constexpr int kKeyF12 = 123;

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) {
            return false;
        }
    }
    return true;
}

// The state s counts Ctrl as 1, Shift as 2 and Alt as 4. When k is itself a modifier, several
// cases add it to those in s: Ctrl with s 2 gives "Ctrl+ Shift+ ", just as s 3 does.
std::string_view ModifierPrefix(int k, int s) {
    if (s == 1 || (k == kKeyCtrl && s == 0)) {
        return "Ctrl+ ";
    }
    if (k == kKeyShift && s == 0) {
        return "Shift+ ";
    }
    if (k == kKeyAlt && s == 0) {
        return "Alt+ ";
    }
    switch (s) {
    case 2:
        return k == kKeyCtrl ? "Ctrl+ Shift+ " : "Shift+ ";
    case 3:
        return "Ctrl+ Shift+ ";
    case 4:
        return k == kKeyCtrl ? "Ctrl+ Alt+ " : k == kKeyShift ? "Shift+ Alt+ " : "Alt+ ";
    case 5:
        return "Ctrl+ Alt+ ";
    case 6:
        return k == kKeyCtrl ? "Ctrl+ Shift+ Alt+ " : "Shift+ Alt+ ";
    case 7:
        return "Ctrl+ Shift+ Alt+ ";
    default:
        return "";
    }
}

std::string KeyPart(int k) {
    if (k >= kKeyF1 && k <= kKeyF12) {
        return "F" + std::to_string(k - kKeyF1 + 1);
    }
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) {
        return std::string(1, static_cast<char>(k));
    }
    for (const NamedKey& key : kNamedKeys) {
        if (key.built && key.code == k) {
            return std::string(key.name);
        }
    }
    return {};
}

// The code of one piece of a key name; nothing when the piece is not in the table.
std::optional<int> PieceCode(std::string_view piece) {
    // Size counts bytes, so "s" gives 83 here, while an arrow, three bytes in UTF-8, goes on to
    // the table.
    if (piece.size() == 1) {
        const char c = AsciiUpper(piece[0]);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            return c;
        }
    }
    for (int k = kKeyF1; k <= kKeyF12; ++k) {
        // Comparing with KeyPart keeps one spelling for both directions; "f5" gives 116.
        if (EqualsIgnoringAsciiCase(piece, KeyPart(k))) {
            return k;
        }
    }
    if (piece == "回车") {
        return kKeyEnter;
    }
    for (const NamedKey& key : kNamedKeys) {
        if (key.ignoreCase ? EqualsIgnoringAsciiCase(piece, key.name) : piece == key.name) {
            return key.code;
        }
    }
    return std::nullopt;
}

} // namespace

std::string KeyName(int keyCode, int modifierState) {
    std::string name(ModifierPrefix(keyCode, modifierState));
    name += KeyPart(keyCode);
    // A modifier without a written key still counts as a name: Enter with state 1 gives "Ctrl+ ",
    // with state 0 "无".
    return name.empty() ? std::string(kNoHotkeyName) : name;
}

KeyCombo ParseKeyName(std::string_view name) {
    KeyCombo combo;
    for (const std::string_view piece : CutText(name, "+ ")) {
        // An empty piece matches no row and gives 0. In "Ctrl+ +" the last plus has no space after
        // it, so it stays a piece and gives 107.
        const int code = PieceCode(piece).value_or(0);
        // Or rather than add: a hand-edited "Ctrl+ Ctrl+ S" must not turn into Shift+ S.
        if (code == kKeyCtrl) {
            combo.modifiers |= kModifierCtrl;
        } else if (code == kKeyShift) {
            combo.modifiers |= kModifierShift;
        } else if (code == kKeyAlt) {
            combo.modifiers |= kModifierAlt;
        } else {
            combo.keyCode = code;
        }
    }
    return combo;
}

} // namespace vorlane
