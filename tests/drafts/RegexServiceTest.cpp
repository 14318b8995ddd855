/*
 * Checks RegexService against tables of patterns, subjects and expected answers. Execute runs a
 * pattern and leaves its matches in the object; MatchCount, SubMatch and Replace then answer for
 * that last run, so each test calls Execute first. One service is usually reused for a whole
 * table, which also shows that nothing leaks from one case into the next. The flags after the
 * subject are, in order, case sensitive, multi-line, global and quote word.
 */
#include "RegexService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

// The two patterns the draft reader runs on every text material.
constexpr const char* kTagPattern = "(<[ \\S]*?>)";
// The inner class shuts out both kinds of bracket, so in "[a[b]" only "b" is captured, and the +
// makes "[]" no match at all.
constexpr const char* kBracketPattern = "\\[([^\\[\\]]+)\\]";

// What the reader does with a content: drop the tags, then keep the inner texts of the brackets.
std::string CleanContent(RegexService& regex, const std::string& content) {
    // The class in the tag pattern takes a space or any non-blank character, and the lazy *? stops
    // at the first ">", so "<i>a<b>" is two tags and not one long one.
    EXPECT_TRUE(regex.Execute(kTagPattern, content, false, false, true));
    // Replace must come before the next Execute, which overwrites the matches it works from.
    std::string text = regex.Replace("");
    EXPECT_TRUE(regex.Execute(kBracketPattern, text, false, false, true));
    // With brackets present, the text outside them is lost: "[a]b[c]" gives "ac". Without any, the
    // whole stripped text is kept.
    if (regex.MatchCount() > 0) {
        std::string joined;
        for (int m = 1; m <= regex.MatchCount(); ++m) {
            joined += regex.SubMatch(m, 1);
        }
        text = joined;
    }
    return text;
}

TEST(RegexService, TagPatternStripsMarkupButNotTagsWithTabsOrLineBreaks) {
    struct Case {
        const char* name;
        std::string subject;
        std::string stripped;
    };
    // In "<a\tb>词<i>" the tab ends the attempt at the first "<", so only "<i>" is removed.
    const Case cases[] = {
        {"font colour size",
         "<font id=\"\" "
         "path=\"C:/字体/a.ttf\"><color=(1,1,1,1)><size=8>[你好]</size></color></font>",
         "[你好]"},
        {"upper case tag", "<SIZE=8>词</SIZE>", "词"},
        {"tab inside a tag", "<a\tb>词<i>", "<a\tb>词"},
        {"line break inside a tag", "<a\nb>词", "<a\nb>词"},
        {"no tags", "纯文本", "纯文本"},
        {"empty", "", ""},
    };
    RegexService regex;
    for (const auto& c : cases) {
        EXPECT_TRUE(regex.Execute(kTagPattern, c.subject, false, false, true)) << c.name;
        EXPECT_EQ(regex.Replace(""), c.stripped) << c.name;
    }
}

TEST(RegexService, BracketPatternGivesInnerTextsAndSkipsEmptyBrackets) {
    RegexService regex;
    ASSERT_TRUE(regex.Execute(kBracketPattern, "[第一句]中间[第二句]", false, false, true));
    EXPECT_EQ(regex.MatchCount(), 2);
    EXPECT_EQ(regex.SubMatch(1, 1), "第一句");
    EXPECT_EQ(regex.SubMatch(2, 1), "第二句");
    // Out of range answers are empty.
    EXPECT_EQ(regex.SubMatch(3, 1), "");
    // The pattern has a single group, so group 2 does not exist. Matches and groups both count
    // from 1, and group 0 is not a way to ask for the whole match.
    EXPECT_EQ(regex.SubMatch(1, 2), "");
    EXPECT_EQ(regex.SubMatch(0, 1), "");
    EXPECT_EQ(regex.SubMatch(1, 0), "");

    ASSERT_TRUE(regex.Execute(kBracketPattern, "[]", false, false, true));
    // A run without matches still succeeds, and Replace then hands back the subject as it was.
    EXPECT_EQ(regex.MatchCount(), 0);
    EXPECT_EQ(regex.Replace("x"), "[]");
}

TEST(RegexService, EmptySubjectRunsWithNoMatches) {
    RegexService regex;
    // Leaves two empty matches behind, at offsets 0 and 1 of "x", which the run on the empty
    // subject must clear.
    EXPECT_TRUE(regex.Execute("a*", "x", false, true, true));
    EXPECT_TRUE(regex.Execute(kTagPattern, ""));
    EXPECT_EQ(regex.MatchCount(), 0);
    EXPECT_EQ(regex.Replace("x"), "");
}

TEST(RegexService, FlagsChangeWhatMatches) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* subject;
        bool caseSensitive;
        bool multiLine;
        bool global;
        bool quoteWord;
        int count;
    };
    // With quote word on, #引号 in the pattern stands for a double quote, so the pattern finds "你好"
    // with its quotes; off, it is literal text the subject lacks. In the last row x* matches empty
    // at offsets 0, 1 and 2 of "ab", hence 3: the search must step forward after an empty match or
    // it would never end.
    const Case cases[] = {
        {"case ignored by default", "abc", "ABC abc", false, true, true, false, 2},
        {"case sensitive", "abc", "ABC abc", true, true, true, false, 1},
        {"^ at a line start with multi-line", "^b", "a\nb", false, true, true, false, 1},
        {"^ only at the start without", "^b", "a\nb", false, false, true, false, 0},
        {"$ at a line end with multi-line", "a$", "a\r\nb", false, true, true, false, 1},
        {"$ only at the end without", "a$", "a\nb", false, false, true, false, 0},
        {"$ not before a final line break", "a$", "a\n", false, false, true, false, 0},
        {"global finds all", "a", "aaa", false, true, true, false, 3},
        {"not global finds the first", "a", "aaa", false, true, false, false, 1},
        {"quote word", "#引号[^#引号]+#引号", "说\"你好\"", false, true, true, true, 1},
        {"quote word off", "#引号[^#引号]+#引号", "说\"你好\"", false, true, true, false, 0},
        {"dot is one character", "^..$", "你好", false, false, true, false, 1},
        {"dot stops at line breaks", "a.b", "a\nb", false, true, true, false, 0},
        {"empty matches step on", "x*", "ab", false, true, true, false, 3},
    };
    RegexService regex;
    for (const auto& c : cases) {
        EXPECT_TRUE(regex.Execute(c.pattern, c.subject, c.caseSensitive, c.multiLine, c.global,
                                  c.quoteWord))
            << c.name;
        EXPECT_EQ(regex.MatchCount(), c.count) << c.name;
    }
}

TEST(RegexService, ReplaceFollowsEcmaScriptSubstitution) {
    struct Case {
        const char* pattern;
        const char* subject;
        const char* replacement;
        const char* result;
    };
    // There are two groups, so $10 reads as $1 followed by "0", while $02 is group 2. $3, $0 and a
    // lone $ name nothing and stay as text. In "<$1>" the second match comes from the other
    // branch, so its group 1 is unset and gives "".
    const Case cases[] = {
        {"(a)(b)", "xaby", "[$2$1]", "x[ba]y"},
        {"(a)(b)", "xaby", "$&$&", "xababy"},
        {"(a)(b)", "xaby", "$$1", "x$1y"},
        {"(a)(b)", "xaby", "$`|$'", "xx|yy"},
        {"(a)(b)", "xaby", "$3$0$", "x$3$0$y"},
        {"(a)(b)", "xaby", "$10", "xa0y"},
        {"(a)(b)", "xaby", "$02", "xby"},
        {"(a)|(b)", "ab", "<$1>", "<a><>"},
        {"(字)", "一字一字", "「$1」", "一「字」一「字」"},
        {"z", "abc", "x", "abc"},
    };
    RegexService regex;
    for (const auto& c : cases) {
        // Leaves out the flags, and "一字一字" still has both matches replaced, so global is the
        // default.
        ASSERT_TRUE(regex.Execute(c.pattern, c.subject)) << c.pattern;
        EXPECT_EQ(regex.Replace(c.replacement), c.result) << c.replacement;
    }
    // Without global, Replace changes the first match and keeps the rest of the subject.
    ASSERT_TRUE(regex.Execute("a", "aaa", false, true, false));
    EXPECT_EQ(regex.Replace("x"), "xaa");
}

// Results the engine gives on every platform: characters, not bytes; Unicode classes, case and
// line breaks; lookaround and back references.
TEST(RegexService, CharacterAwareMatching) {
    struct Case {
        const char* name;
        const char* subject;
        const char* pattern;
        bool caseSensitive;
        bool multiLine;
        const char* replacement;
        int count;
        const char* result;
    };
    // The emoji takes four bytes in UTF-8 and two units in UTF-16, yet one dot must capture it
    // whole. In the crlf rows "\r\n" is a single break: the dot before $ takes "a" and not "\r".
    const Case cases[] = {
        {"astral group", "前😀后", "(.)后", false, true, "[$1]", 1, "前[😀]"},
        {"chinese word class", "中文 abc", "\\w+", false, true, "<$&>", 2, "<中文> <abc>"},
        {"nbsp and ideographic space", "a\u00a0b\u3000c", "\\s", false, true, "_", 2, "a_b_c"},
        {"greek case", "ΑΒΓ αβγ", "αβγ", false, true, "x", 2, "x x"},
        {"greek case sensitive", "ΑΒΓ αβγ", "αβγ", true, true, "x", 1, "ΑΒΓ x"},
        {"crlf line starts", "a\r\nb\nc", "^.", false, true, "<$&>", 3, "<a>\r\n<b>\n<c>"},
        {"crlf line ends", "a\r\nb\nc", ".$", false, true, "<$&>", 3, "<a>\r\n<b>\n<c>"},
        {"fullwidth digits", "１２3", "\\d+", false, true, "#", 1, "#"},
        {"lookbehind", "说好 好", "(?<=说)好", false, true, "行", 1, "说行 好"},
        {"lookahead", "好的 好人", "好(?=人)", false, true, "坏", 1, "好的 坏人"},
        {"non greedy tag", "<a>x<b>", "<.*?>", false, false, "", 2, "x"},
        {"backreference", "哈哈笑", "(.)\\1", false, true, "$1", 1, "哈笑"},
    };
    RegexService regex;
    for (const auto& c : cases) {
        ASSERT_TRUE(regex.Execute(c.pattern, c.subject, c.caseSensitive, c.multiLine)) << c.name;
        EXPECT_EQ(regex.MatchCount(), c.count) << c.name;
        EXPECT_EQ(regex.Replace(c.replacement), c.result) << c.name;
    }
}

TEST(RegexService, FailedRunsAnswerEmpty) {
    struct Case {
        const char* name;
        std::string pattern;
        std::string subject;
    };
    // The last two compile but have a huge number of ways to split the run of a's, none of which
    // leads to a match. Execute must give up and return false, rather than hang or report zero
    // matches.
    const Case cases[] = {
        {"does not compile", "(", "(abc"},
        {"bad range", "[z-a]", "abc"},
        {"runs away", "(a+)+b", std::string(40, 'a')},
        {"runs away on a longer text", "(a|aa)+$", std::string(3000, 'a') + "b"},
    };
    RegexService regex;
    for (const auto& c : cases) {
        ASSERT_TRUE(regex.Execute("(a)", "a")); // a good run first, which must be forgotten
        EXPECT_FALSE(regex.Execute(c.pattern, c.subject)) << c.name;
        EXPECT_EQ(regex.MatchCount(), 0) << c.name;
        // A failed run gives an empty text here, unlike a run without matches, which returns its
        // subject. Callers must check what Execute returned before using the result.
        EXPECT_EQ(regex.Replace("x"), "") << c.name;
        EXPECT_EQ(regex.SubMatch(1, 1), "") << c.name;
    }
}

TEST(RegexService, CachedPatternsKeepTheirOwnFlags) {
    RegexService regex;
    // The pattern text "a" is run with both case settings, so a cache keyed by the text alone
    // would return the wrong count. Later rounds repeat this after x0 to x9 have filled the cache.
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(regex.Execute("a", "A", true));
        EXPECT_EQ(regex.MatchCount(), 0);
        EXPECT_TRUE(regex.Execute("a", "A", false));
        EXPECT_EQ(regex.MatchCount(), 1);
        EXPECT_FALSE(regex.Execute("(", "("));
        for (int i = 0; i < 10; ++i) { // more patterns than the cache holds
            EXPECT_TRUE(regex.Execute("x" + std::to_string(i), "x" + std::to_string(i)));
            EXPECT_EQ(regex.MatchCount(), 1);
        }
    }
}

TEST(RegexService, DamagedUtf8PassesThroughUnchanged) {
    RegexService regex;
    // The literal is split because "\xbdc" would be read as one hex escape. 0xff never occurs in
    // UTF-8, and e4 bd is a three-byte character missing its last byte.
    const std::string subject = "a\xff<b>\xe4\xbd"
                                "c";
    ASSERT_TRUE(regex.Execute(kTagPattern, subject, false, false, true));
    EXPECT_EQ(regex.Replace(""), "a\xff\xe4\xbd"
                                 "c");
}

TEST(RegexService, CleansRealCapCutMarkup) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    struct Case {
        const char* file;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"capcut-2.2.0-mac-markup.draft_info.json",
         {"CAA Project", "Stable coins - USDT\nCase study on war in Ukraine"}},
        {"capcut-1.5.0-win-markup.draft_content.json", {"13:00"}},
    };
    // Two services are needed: the loop still reads matches from this one while the other runs new
    // patterns.
    RegexService contents;
    RegexService regex;
    for (const auto& c : cases) {
        const std::string json = test::ReadAll(test::RealFixturesDir() + "/" + c.file);
        // Takes a backslash together with the character after it, so an escaped quote does not end
        // the content.
        ASSERT_TRUE(contents.Execute("\"content\":\"((?:[^\"\\\\]|\\\\.)*)\"", json)) << c.file;
        ASSERT_EQ(contents.MatchCount(), static_cast<int>(c.texts.size())) << c.file;
        for (int m = 1; m <= contents.MatchCount(); ++m) {
            // Undo the two JSON escapes these contents use.
            ASSERT_TRUE(regex.Execute("\\\\n", contents.SubMatch(m, 1)));
            std::string content = regex.Replace("\n");
            ASSERT_TRUE(regex.Execute("\\\\\"", content));
            content = regex.Replace("\"");
            EXPECT_EQ(CleanContent(regex, content), c.texts[static_cast<std::size_t>(m - 1)])
                << c.file;
        }
    }
}

} // namespace
} // namespace vorlane
