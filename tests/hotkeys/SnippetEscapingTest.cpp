/*
 * Checks both directions between a snippet and its stored text. A snippet that the plain form can
 * hold is stored unchanged; otherwise the text starts with {\esc} and uses backslash escapes,
 * which reading undoes only behind that marker.
 */
#include "hotkeys/SnippetEscaping.h"

#include "support/Gbk.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(StoredSnippet, EscapesOnlyWhatThePlainFormCannotHold) {
    struct Case {
        const char* name;
        std::string snippet;
        std::string stored;
    };
    const Case cases[] = {
        {"plain text stays", "（hh）", "（hh）"},
        {"ASS tags and backslashes stay", "{\\an8}a\\Nb", "{\\an8}a\\Nb"},
        {"single bars and parentheses stay", "a|b (c)", "a|b (c)"},
        {"blanks inside stay", " a b", " a b"},
        {"empty", "", ""},
        {"line feed", "a\nb", "{\\esc}a\\nb"},
        {"CR LF", "a\r\nb", "{\\esc}a\\r\\nb"},
        {"field separator", "a||b", "{\\esc}a\\u{7c}\\u{7c}b"},
        {"row separator", "x(/*)y", "{\\esc}x\\u{28}/*)y"},
        {"trailing blanks", "a b \xE3\x80\x80", "{\\esc}a b\\u{20}\\u{3000}"},
        {"character GBK lacks", "a😀", "{\\esc}a\\u{1f600}"},
        {"backslashes once escaping", "C:\\n\n", "{\\esc}C:\\\\n\\n"},
        {"the marker itself", "{\\esc}", "{\\esc}{\\\\esc}"},
    };
    for (const Case& c : cases) {
        const std::string stored = StoredSnippet(c.snippet);
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(SnippetFromStored(stored), c.snippet) << c.name;
        // The stored text must survive conversion to GBK and back, so characters GBK lacks have to
        // be escaped.
        EXPECT_EQ(GbkToText(TextToGbk(stored)), stored) << c.name;
    }
}

TEST(SnippetFromStored, TakesPlainTextAsItIsAndToleratesBrokenEscapes) {
    struct Case {
        const char* stored;
        const char* snippet;
    };
    // Malformed escapes stay as literal text: non-hex or missing digits, a value above 10ffff, a
    // surrogate, an unclosed brace.
    const Case cases[] = {
        {"a\\nb", "a\\nb"},       // no marker: the plain form, whatever it holds
        {"\\u{41}", "\\u{41}"},   // likewise
        {"x{\\esc}", "x{\\esc}"}, // the marker only counts at the start
        {"{\\esc}\\u{41}\\U{41}", "A\\U{41}"},
        {"{\\esc}\\u{zz}\\u{}\\u{110000}\\u{d800}\\u{41", "\\u{zz}\\u{}\\u{110000}\\u{d800}\\u{41"},
        {"{\\esc}\\q\\", "\\q\\"},
        {"{\\esc}", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SnippetFromStored(c.stored), c.snippet) << c.stored;
    }
}

} // namespace
} // namespace vorlane
