#include "core/RegexText.h"
#include "core/UnicodeCase.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorlane {
namespace {

std::string Utf8(char32_t c) {
    std::string s;
    AppendUtf8(c, s);
    return s;
}

// Only characters the pattern takes literally are spelled out; escapes, classes, group names,
// options and verbs reach the engine as written, and "(?-i)" scopes are honoured.
TEST(SpellOutLetterCase, TouchesOnlyLiteralCharactersWhereCaseIsIgnored) {
    struct Case {
        const char* pattern;
        const char* spelled;
    };
    const Case cases[] = {
        {"s", "(?-i:[Ss])"},
        {"ab中", "ab中"},
        {"ſ+", "(?-i:ſ)+"},
        {"Σ", "(?-i:[Σσ])"},
        {"\\s\\S\\p{Sc}\\x{53}\\k<S>", "\\s\\S\\p{Sc}\\x{53}\\k<S>"},
        {"[si][^S]", "[si][^S]"},
        {"[]s][[:space:]]", "[]s][[:space:]]"},
        {"(?<Si>a)(?P<Is>b)(?'S'c)(?P=Si)(?&Is)", "(?<Si>a)(?P<Is>b)(?'S'c)(?P=Si)(?&Is)"},
        {"(?-i)s(?i)s", "(?-i)s(?i)(?-i:[Ss])"},
        {"(?-i:s)s", "(?-i:s)(?-i:[Ss])"},
        {"(?:(?-i)s)s", "(?:(?-i)s)(?-i:[Ss])"},
        {"(?<=s)(?!S)", "(?<=(?-i:[Ss]))(?!(?-i:[Ss]))"},
        {"\\Qs.\\E", "(?-i:[Ss])\\."},
        {"(?(Si)s|i)", "(?(Si)(?-i:[Ss])|(?-i:[Iiİ]))"},
        {"(*UTF)(*MARK:S)(*pla:s)", "(*UTF)(*MARK:S)(*pla:(?-i:[Ss]))"},
        {"(?#Si)s", "(?#Si)(?-i:[Ss])"},
        {"\\Σ", "(?-i:[Σσ])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpellOutLetterCase(c.pattern, true), c.spelled) << c.pattern;
    }
    // Where case matters only "(?i)" turns spelling on.
    EXPECT_EQ(SpellOutLetterCase("s[s]\\Σ(?<S>s)", false), "s[s]\\Σ(?<S>s)");
    EXPECT_EQ(SpellOutLetterCase("s(?i)s", false), "s(?i)(?-i:[Ss])");
    EXPECT_EQ(SpellOutLetterCase("s(?i:s)s", false), "s(?i:(?-i:[Ss]))s");
}

// For every character with a case, a case-insensitive pattern of it takes exactly the
// characters with the same simple lower case, among all those Unicode relates to it.
TEST(SpellOutLetterCase, EveryCasedCharacterMatchesByLowerCase) {
    RegexOptions options;
    options.ignoreCase = true;
    RegexGroups groups;
    int checked = 0;
    for (char32_t c = 0x41; c < 0x20000; ++c) {
        if (!HasCaseVariants(c)) {
            continue;
        }
        std::set<char32_t> candidates;
        for (char32_t related : {c, SimpleUpper(c), SimpleLower(c)}) {
            for (char32_t v : SameLowerCase(related)) {
                candidates.insert(v);
                candidates.insert(SimpleUpper(v));
            }
        }
        const auto re = Regex::Compile("^" + Utf8(c) + "$", options);
        ASSERT_NE(re, nullptr) << std::hex << static_cast<unsigned>(c);
        for (char32_t v : candidates) {
            const bool found = SearchRegex(*re, Utf8(v), 0, false, groups) == RegexSearch::Found;
            EXPECT_EQ(found, SimpleLower(v) == SimpleLower(c))
                << std::hex << static_cast<unsigned>(c) << " against " << static_cast<unsigned>(v);
        }
        ++checked;
    }
    EXPECT_GT(checked, 2000); // the case table is there
}

TEST(UnicodeCase, SimpleMappings) {
    EXPECT_EQ(SimpleLower(U'İ'), U'i');
    EXPECT_EQ(SimpleLower(U'\u212A'), U'k'); // Kelvin sign
    EXPECT_EQ(SimpleLower(U'ſ'), U'ſ');
    EXPECT_EQ(SimpleUpper(U'ſ'), U'S');
    EXPECT_EQ(SimpleUpper(U'ß'), U'ß');
    EXPECT_EQ(SimpleLower(U'ẞ'), U'ß');
    EXPECT_EQ(SimpleUpper(U'ｂ'), U'Ｂ');
    EXPECT_EQ(SimpleLower(U'中'), U'中');
    EXPECT_EQ(SimpleLower(U'𐐀'), U'𐐨'); // beyond the plane
    EXPECT_EQ(SameLowerCase(U'k'), (std::vector<char32_t>{U'K', U'k', U'\u212A'}));
    EXPECT_FALSE(HasCaseVariants(U'中'));
    EXPECT_TRUE(HasCaseVariants(U'ß'));
}

TEST(Regex, RunawayPatternGivesUpAndBadPatternDoesNotCompile) {
    RegexGroups groups;
    const auto runaway = Regex::Compile("(a+)+b", {});
    ASSERT_NE(runaway, nullptr);
    EXPECT_EQ(SearchRegex(*runaway, std::string(40, 'a'), 0, false, groups), RegexSearch::GaveUp);
    EXPECT_EQ(SearchRegex(*runaway, "aab", 0, false, groups), RegexSearch::Found);
    // The budget is per place a match is tried, not per search: a long text without a match is
    // searched to its end.
    std::string longText;
    while (longText.size() < 2'000'000) { // a 40,000-row snapshot
        longText += "中文 abab 12 ";
    }
    const auto ordinary = Regex::Compile("(?:a|b)+c|\\d+个", {});
    ASSERT_NE(ordinary, nullptr);
    EXPECT_EQ(SearchRegex(*ordinary, longText, 0, false, groups), RegexSearch::None);
    EXPECT_EQ(SearchRegex(*ordinary, longText + "3个", 0, false, groups), RegexSearch::Found);
    EXPECT_EQ(Regex::Compile("(", {}), nullptr);
    EXPECT_EQ(Regex::Compile("\\", {}), nullptr);
    const auto named = Regex::Compile("(?<year>\\d+)-(\\d+)", {});
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GroupCount(), 2);
    EXPECT_EQ(named->GroupNumber("year"), 1);
    EXPECT_EQ(named->GroupNumber("month"), -1);
}

} // namespace
} // namespace vorlane
