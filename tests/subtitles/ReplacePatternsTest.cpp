/*
 * Checks how lists of search patterns and replacements rewrite subtitle text. The same steps are
 * reached three ways: ReplacePatterns takes the raw lists, PatternList compiles them and applies
 * them to a whole text, and ApplyToSnapshotTexts runs a PatternList over the text part of a track
 * snapshot's rows. Steps run in list order, one on the result of the one before. A step that
 * cannot compile, or that the engine gives up on, is passed over while later steps still run.
 */
#include "subtitles/ReplacePatterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

using Texts = std::vector<std::string>;

// Pattern i is paired with replacement i. In the group case "等3分" first becomes "等3分钟", since $1
// holds the 3, and only then does $&, the whole match, put "等" in brackets.
TEST(ReplacePatterns, AppliesEachPatternInTurn) {
    struct Case {
        const char* name;
        std::string text;
        // The lists may differ in length: steps stop at the end of the shorter one, so {"a", "b"}
        // with {"x"} leaves the b of "ab" alone.
        Texts patterns;
        Texts replacements;
        std::string result;
    };
    // Rows with an optional character guard the search for plain starting characters: "嗯*好" must
    // match a "好" without 嗯, and "ab?" a lone "a". Letters are compared by simple lower case, so
    // the Kelvin sign matches k, while ſ and ς are lower case already and differ from s and σ.
    const Case cases[] = {
        {"letter case ignored", "abc ABC aBc", {"ABC"}, {"x"}, "x x x"},
        {"group and whole match", "等3分", {"(\\d+)分", "等"}, {"$1分钟", "[$&]"}, "[等]3分钟"},
        {"empty replacement deletes", "嗯好的嗯", {"嗯"}, {""}, "好的"},
        {"class takes whole characters", "嗯好啊", {"[嗯啊]"}, {""}, "好"},
        {"dot takes one character", "好人坏人", {"好."}, {"X"}, "X坏人"},
        {"invalid pattern skipped, next applies", "a(", {"(", "a"}, {"x", "b"}, "b("},
        {"each step feeds the next", "a", {"a", "b"}, {"b", "c"}, "c"},
        {"shorter list wins", "ab", {"a", "b"}, {"x"}, "xb"},
        {"batch rules", "嗯的确是啊", {"嗯", "的确"}, {"", "确实"}, "确实是啊"},
        {"canvas placeholders",
         "PlayResX: 宽\r\nPlayResY: 高",
         {"宽", "高"},
         {"1920", "1080"},
         "PlayResX: 1920\r\nPlayResY: 1080"},
        {"format-all conditional", "ab", {"(a)|b"}, {"(?1A:B)"}, "AB"},
        {"format-all escape", "a b", {" "}, {"\\n"}, "a\nb"},
        // Patterns that start with plain characters are looked for before the engine runs;
        // that must find exactly what the engine finds.
        {"letter case beyond ASCII",
         "\u212A ſ ς ＡＢＣ",
         {"k", "S", "Σ", "ａｂｃ"},
         {"1", "2", "3", "4"},
         "1 ſ ς 4"},
        {"optional last plain character", "a", {"ab?"}, {"x"}, "x"},
        {"optional first character", "好", {"嗯*好"}, {"x"}, "x"},
        {"alternative", "b", {"a|b"}, {"x"}, "x"},
        {"repeated plain character", "嗯嗯嗯好", {"嗯+"}, {""}, "好"},
        {"no patterns", "原样", {}, {}, "原样"},
        {"empty text", "", {"a"}, {"b"}, ""},
        {"damaged UTF-8 kept", "\xff啊\xe4", {"啊"}, {"!"}, "\xff!\xe4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplacePatterns(c.text, c.patterns, c.replacements), c.result) << c.name;
        // Compiling the lists first must not change the outcome of the same rules.
        EXPECT_EQ(PatternList(c.patterns, c.replacements).Apply(c.text), c.result) << c.name;
    }
}

// What patterns and replacements mean, character by character: these results are the engine's
// on every platform (Chinese and astral characters, letter case by simple lower case, Unicode
// classes, anchors, lookaround, and the replacement syntax rules have always been written in).
TEST(ReplacePatterns, PatternAndReplacementSyntax) {
    struct Case {
        const char* name;
        std::string text;
        // One pattern per row, so a wrong result points at the syntax and not at the order of
        // steps. "a++a" finds nothing in "aaa" because a++ gives no letter back, and "$" matches
        // in front of a CR LF pair but not inside it.
        const char* pattern;
        // "$10" is group ten, "${1}0" group one and a zero, and a group that does not exist gives
        // nothing. Unescaped parentheses only group, and a stray ")" ends the replacement. In
        // "(?1(?2x:y):z)" a match of a has group one but not two and gives "y"; a match of b gives
        // "z".
        const char* replacement;
        // For the second "ab" of "xabyabz", $` gives "y", the text since the previous match, not
        // since the start. Empty matches count too: "a*" on "aab" takes "aa", then the empty
        // places before b and at the end, hence "--b-".
        std::string result;
    };
    // In the stray byte rows the literal is split after \xff because the b behind it is a hex
    // digit and would be read into the same escape. The byte is matched by neither "." nor
    // "[\s\S]", so it cuts one run into two.
    const Case cases[] = {
        {"chinese filler run", "他说嗯嗯嗯好的", "嗯+", "", "他说好的"},
        {"chinese class", "你好，世界。", "[，。]", " ", "你好 世界 "},
        {"astral literal", "a😀b😀", "😀", "[$&]", "a[😀]b[😀]"},
        {"astral dot", "😀b𠀀c", "^.b|.c", "<$&>", "<😀b><𠀀c>"},
        {"astral class", "x😀y😁z😂", "[😀-😁]", "_", "x_y_z😂"},
        {"astral negated class", "😀a", "[^a]", "-", "-a"},
        {"case ascii", "Hello HELLO hello", "hello", "x", "x x x"},
        {"case greek", "ΣΑΣ σας", "σας", "x", "ΣΑΣ x"},
        {"case cyrillic", "Привет ПРИВЕТ", "привет", "x", "x x"},
        {"case fullwidth", "ＡＢＣ ａｂｃ", "ａｂｃ", "x", "x x"},
        {"case sharp s", "Straße STRASSE ẞ", "ß", "x", "Straxe STRASSE x"},
        {"case dotted I", "İi Iı", "i", "x", "xx xı"},
        {"case dotless i", "İi Iı", "ı", "x", "İi Ix"},
        {"case class range", "AbC", "[a-c]+", "x", "x"},
        {"case backreference", "Aa bB cd", "(\\w)\\1", "<$1>", "<A> <b> cd"},
        {"space ideographic", "a\u3000b c\td", "\\s", "_", "a_b_c_d"},
        {"space nbsp", "a\u00a0b", "\\s", "_", "a_b"},
        {"word chinese", "中文abc,１２_", "\\w+", "W", "W,W"},
        {"digit fullwidth", "１２3٣", "\\d", "D", "DDDD"},
        {"non word", "中-文", "\\W", "|", "中|文"},
        {"word boundary", "ab 中文 cd", "\\b", "|", "|ab| |中文| |cd|"},
        {"line anchors", "a\nb\r\nc", "^|$", "|", "|a|\n|b|\r\n|c|"},
        {"string anchors", "a\nb", "\\Aa|b\\z", "X", "X\nX"},
        {"dot newline", "a\nb", "a.b", "X", "X"},
        {"lookahead", "好的 好人", "好(?!的)", "坏", "好的 坏人"},
        {"lookbehind", "他说好 我好", "(?<=说)好", "行", "他说行 我好"},
        {"lazy", "<a><b>", "<.*?>", "[]", "[][]"},
        {"possessive", "aaa", "a++a", "x", "aaa"},
        {"atomic", "aaab", "(?>a+)b", "x", "x"},
        {"named group", "2024-05", "(?<y>\\d+)-(?<m>\\d+)", "$+{m}/$+{y}", "05/2024"},
        {"braced group", "ab", "(a)(b)", "${2}${1}", "ba"},
        {"group ten", "abcdefghijk", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "$10|$11|${1}0",
         "j|k|a0"},
        {"missing group", "ab", "(a)", "[$2]", "[]b"},
        {"before and after", "xabyabz", "ab", "[$`|$']", "x[x|yabz]y[y|z]z"},
        {"dollar dollar", "a", "a", "$$", "$"},
        {"trailing dollar", "a", "a", "b$", "b$"},
        {"sed backref", "ab", "(a)(b)", "\\2\\1", "ba"},
        {"escapes", "a", "a", "\\t\\x41\\x{4E2D}\\e\\q",
         "\tA中\x1b"
         "q"},
        {"case conversion", "hello world", "(\\w+) (\\w+)", "\\u$1 \\U$2\\E!", "Hello WORLD!"},
        {"lower conversion", "HELLO", "\\w+", "\\L$&", "hello"},
        {"conditional", "ab", "(a)|b", "(?1A:B)", "AB"},
        {"conditional brace", "ab", "(a)|b", "?{1}A:B", "AB"},
        {"conditional nested", "ab", "(a)|(b)", "(?1(?2x:y):z)", "yz"},
        {"parens vanish", "a", "a", "(笑)", "笑"},
        {"escaped parens", "a", "a", "\\(笑\\)", "(笑)"},
        {"stray close paren", "a", "a", "x)y", "x"},
        {"colon outside", "a", "a", "x:y", "x:y"},
        {"question mark", "a", "a", "why?", "why?"},
        {"ampersand literal", "a", "a", "&", "&"},
        {"empty matches", "ab", "x*", "-", "-a-b-"},
        {"empty match after match", "aab", "a*", "-", "--b-"},
        {"crlf empty", "a\r\nb", "$", "|", "a|\r\nb|"},
        {"unicode script", "a中b", "\\p{Han}", "H", "aHb"},
        {"posix class", "a1 b", "[[:alpha:]]", "L", "L1 L"},
        {"quote", "a.b", "\\Q.\\E", "!", "a!b"},
        {"inline case sensitive", "aA", "(?-i)a", "x", "xA"},
        {"alternation", "猫狗鸟", "猫|鸟", "动物", "动物狗动物"},
        {"hex escape pattern", "中a", "\\x{4E2D}", "zh", "zha"},
        {"combining mark", "e\u0301e", "e\\x{301}", "é", "ée"},
        {"kelvin", "K k K", "k", "x", "x x x"},
        {"long s", "ſ S s", "s", "x", "ſ x x"},
        {"final sigma", "ς σ Σ", "ς", "x", "x σ Σ"},
        {"micro", "µ μ Μ", "μ", "x", "µ x x"},
        {"stray byte matches nothing",
         "a\xff"
         "b",
         ".", "-", "-\xff-"},
        {"stray byte ends a run",
         "a\xff"
         "b",
         "[\\s\\S]+", "-", "-\xff-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplacePatterns(c.text, {c.pattern}, {c.replacement}), c.result) << c.name;
    }
}

TEST(ReplacePatterns, RunawayPatternLeavesItsStepUnchanged) {
    // Without the engine's limit (a+)+b takes 2^n steps on n letters a: this would never end.
    // Its match "ab" at the start must not be replaced either.
    const std::string letters(40, 'a');
    // The abandoned step hands on its input, so "^a" still finds the leading a and writes c. Had
    // the early match been kept as "x", "^a" would find nothing.
    EXPECT_EQ(ReplacePatterns("ab" + letters, {"(a+)+b", "^a"}, {"x", "c"}), "cb" + letters);
    const std::string longer = std::string(3000, 'a') + "c";
    // The final c keeps "$" from matching, and 3000 letters split into a and aa in a huge number
    // of ways. The first step must still come to an end, and the second must run.
    EXPECT_EQ(ReplacePatterns(longer, {"(a|aa)+$", "c"}, {"x", "d"}), std::string(3000, 'a') + "d");
}

// What counts is whether a usable step is left, not whether lists were passed in. "(" is unclosed
// and "[z-a]" runs backwards, so neither compiles, and a pattern without a replacement forms no
// step.
TEST(PatternList, IsEmptyWhenNothingCompiles) {
    EXPECT_TRUE(PatternList().empty());
    EXPECT_TRUE(PatternList({"(", "[z-a]"}, {"", ""}).empty());
    EXPECT_TRUE(PatternList({"a"}, {}).empty());
    EXPECT_FALSE(PatternList({"(", "a"}, {"", ""}).empty());
}

TEST(ApplyToSnapshotTexts, ChangesOnlyTheTextFields) {
    // A row is start||end||text. The text is what follows the second "||" up to the CR LF, bars
    // included, so the second row's text is "a||b|". "no separators" and "x||y" lack a second
    // separator and hold no text to change.
    const std::string snapshot = "00:00:01,000||00:00:02,000||第1句。\r\n"
                                 "00:00:02,000||00:00:03,500||a||b|\r\n"
                                 "no separators\r\n"
                                 "x||y\r\n"
                                 "00:00:04,000||00:00:05,000||";
    struct Case {
        const char* name;
        Texts patterns;
        Texts replacements;
        std::string result;
    };
    // With "[0-9]" only the 1 in "第1句" changes, although the times are full of digits. In the
    // anchor case "a||b|" first loses its last bar, then "^." wraps the a, giving "<a>||b".
    const Case cases[] = {
        {"digits",
         {"[0-9]"},
         {"#"},
         "00:00:01,000||00:00:02,000||第#句。\r\n"
         "00:00:02,000||00:00:03,500||a||b|\r\n"
         "no separators\r\n"
         "x||y\r\n"
         "00:00:04,000||00:00:05,000||"},
        {"bars inside a text",
         {"\\|"},
         {"/"},
         "00:00:01,000||00:00:02,000||第1句。\r\n"
         "00:00:02,000||00:00:03,500||a//b/\r\n"
         "no separators\r\n"
         "x||y\r\n"
         "00:00:04,000||00:00:05,000||"},
        {"anchors hold at the ends of each text",
         {"[，。|]$", "^."},
         {"", "<$&>"},
         "00:00:01,000||00:00:02,000||<第>1句\r\n"
         "00:00:02,000||00:00:03,500||<a>||b\r\n"
         "no separators\r\n"
         "x||y\r\n"
         "00:00:04,000||00:00:05,000||"},
        {"never across two rows",
         {"[\\s\\S]+"},
         {"-"},
         "00:00:01,000||00:00:02,000||-\r\n"
         "00:00:02,000||00:00:03,500||-\r\n"
         "no separators\r\n"
         "x||y\r\n"
         "00:00:04,000||00:00:05,000||"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyToSnapshotTexts(snapshot, PatternList(c.patterns, c.replacements)), c.result)
            << c.name;
    }
}

TEST(ApplyToSnapshotTexts, LineBreaksFromReplacementsBecomeMarkers) {
    struct Case {
        const char* name;
        std::string snapshot;
        Texts patterns;
        Texts replacements;
        std::string result;
    };
    // CR LF ends a row, so a break written by a replacement is stored as （hh）, one marker for the
    // pair. A text that no step changed is left as it is: in the last case only the second row
    // matches, and the first keeps its CR.
    const Case cases[] = {
        {"escape LF", "0||1||前后", {"前"}, {"前\\n"}, "0||1||前（hh）后"},
        {"literal CR LF", "0||1||前后", {"前"}, {"前\r\n"}, "0||1||前（hh）后"},
        {"lone CR", "0||1||前后", {"后"}, {"\r后"}, "0||1||前（hh）后"},
        {"last row", "0||1||a\r\n2||3||b", {"b"}, {"\n"}, "0||1||a\r\n2||3||（hh）"},
        // JianYing keeps a CR before a line break; once a deletion brings it next to a stray
        // LF, that pair would split the row.
        {"joined CR LF", "0||1||a\rX\nb", {"X"}, {""}, "0||1||a（hh）b"},
        {"untouched text keeps a CR",
         "0||1||a\r（hh）b\r\n2||3||c",
         {"c"},
         {"d"},
         "0||1||a\r（hh）b\r\n2||3||d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyToSnapshotTexts(c.snapshot, PatternList(c.patterns, c.replacements)),
                  c.result)
            << c.name;
    }
}

// Row ends come out as they went in, whether at the very end, around an empty row or alone. A lone
// LF that was there before also stays, though the text around it changes.
TEST(ApplyToSnapshotTexts, KeepsStructureOfOddSnapshots) {
    const PatternList list({"a"}, {"b"});
    EXPECT_EQ(ApplyToSnapshotTexts("", list), "");
    EXPECT_EQ(ApplyToSnapshotTexts("\r\n", list), "\r\n");
    EXPECT_EQ(ApplyToSnapshotTexts("0||1||a\r\n", list), "0||1||b\r\n");
    EXPECT_EQ(ApplyToSnapshotTexts("0||1||a\r\n\r\n0||1||a", list), "0||1||b\r\n\r\n0||1||b");
    EXPECT_EQ(ApplyToSnapshotTexts("0||1||a\n0||1||a", list), "0||1||b\n0||1||b");
    EXPECT_EQ(ApplyToSnapshotTexts("0||1||a", PatternList()), "0||1||a");
}

TEST(ApplyToSnapshotTexts, RunawayPatternLeavesEveryTextUnchanged) {
    // As on a whole text, a step the engine gives up on changes nothing anywhere, even the
    // text where it did match.
    const std::string snapshot = "0||1||ab\r\n2||3||" + std::string(40, 'a') + "\r\n4||5||c";
    // "ab" in the first row does match "(a+)+b", but the engine gives up on the forty letters in
    // the second, so the step is dropped for the whole snapshot. The next step still turns c into
    // d.
    EXPECT_EQ(ApplyToSnapshotTexts(snapshot, PatternList({"(a+)+b", "c"}, {"x", "d"})),
              "0||1||ab\r\n2||3||" + std::string(40, 'a') + "\r\n4||5||d");
}

} // namespace
} // namespace vorlane
