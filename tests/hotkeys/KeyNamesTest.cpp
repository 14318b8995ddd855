#include "hotkeys/KeyNames.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(KeyName, BuildsThePrefixAndTheKeyPart) {
    struct Case {
        int key;
        int state;
        const char* name;
    };
    const Case cases[] = {
        {83, 1, "Ctrl+ S"},
        {83, 3, "Ctrl+ Shift+ S"},
        {8, 0, "无"},  // Backspace has no key part
        {35, 0, "无"}, // End is parsed but never built
        {35, 1, "Ctrl+ "},
        {13, 0, "无"}, // Enter neither
        {17, 0, "Ctrl+ "},
        {16, 0, "Shift+ "},
        {18, 0, "Alt+ "},
        {17, 2, "Ctrl+ Shift+ "}, // Ctrl pressed while Shift is held
        {17, 4, "Ctrl+ Alt+ "},
        {16, 4, "Shift+ Alt+ "},
        {17, 6, "Ctrl+ Shift+ Alt+ "},
        {16, 1, "Ctrl+ "},
        {116, 0, "F5"},
        {112, 4, "Alt+ F1"},
        {123, 0, "F12"},
        {65, 6, "Shift+ Alt+ A"},
        {88, 5, "Ctrl+ Alt+ X"},
        {75, 7, "Ctrl+ Shift+ Alt+ K"},
        {48, 2, "Shift+ 0"},
        {32, 3, "Ctrl+ Shift+ Space"},
        {33, 0, "PageUp"},
        {34, 0, "PageDown"},
        {36, 0, "Home"},
        {46, 0, "Delete"},
        {37, 0, "←"},
        {40, 0, "↓"},
        {106, 0, "*"},
        {107, 1, "Ctrl+ +"},
        {186, 0, "；"},
        {188, 0, "，"},
        {192, 0, "`"},
        {220, 0, "\\"},
        {222, 0, "'"},
        {255, 9, "无"}, // unknown key, state outside the modifier range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyName(c.key, c.state), c.name) << c.key << " with state " << c.state;
    }
}

TEST(ParseKeyName, ReadsModifiersAndKeyWithTheCaseRulesOfEachRow) {
    struct Case {
        const char* name;
        KeyCombo combo;
    };
    const Case cases[] = {
        {"Ctrl+ Shift+ Space", {3, 32}},
        {"ctrl+ shift+ space", {3, 32}},
        {"Ctrl+ +", {1, 107}},
        {"无", {0, 0}},
        {"", {0, 0}},
        {"Ctrl+ ", {1, 0}},
        {"Ctrl+ s", {1, 83}},
        {"f5", {0, 116}},
        {"F12", {0, 123}},
        {"F13", {0, 0}},
        {"PAGEUP", {0, 33}},
        {"end", {0, 35}},
        {"delete", {0, 46}},
        {"Shift+ Alt+ ~", {6, 192}},
        {"回车", {0, 13}},
        {"；", {0, 186}},
        {";", {0, 0}}, // only the full-width semicolon is in the table
        {"Ctrl+ Foo", {1, 0}},
        {"Ctrl+ Alt+ 7", {5, 55}},
        {"A+ B", {0, 66}},          // a later key replaces an earlier one
        {"Ctrl+ Ctrl+ S", {1, 83}}, // a repeated modifier counts once
        {"Ctrl+S", {0, 0}},         // the space after "+" is part of the separator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseKeyName(c.name), c.combo) << c.name;
    }
}

TEST(ParseKeyName, ReadsBackEveryNameKeyNameBuilds) {
    for (int key = 0; key < 256; ++key) {
        for (int state = 0; state < 8; ++state) {
            const std::string name = KeyName(key, state);
            const KeyCombo combo = ParseKeyName(name);
            if (key == 16 || key == 17 || key == 18 || name.ends_with(' ') || name == "无") {
                EXPECT_EQ(combo.keyCode, 0) << name;
            } else {
                EXPECT_EQ(combo.keyCode, key) << name;
            }
        }
    }
}

} // namespace
} // namespace vorlane
