#include "subtitles/AssStyleList.h"

#include "TestSupport.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// The 22 values that follow the name in a `Style:` line, compared here as one string.
const char* const kFields = "Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,"
                            "100,0,0,1,2,2,2,10,10,10,1";

std::vector<std::string> Names(const AssStyleList& list) {
    std::vector<std::string> names;
    for (const auto& style : list.Styles()) {
        names.push_back(style.name);
    }
    return names;
}

TEST(AssStyleList, StoredFormRoundTrips) {
    const AssStyleList defaults = AssStyleList::Defaults();
    EXPECT_EQ(Names(defaults), (std::vector<std::string>{"Default", "Default-Head"}));
    EXPECT_EQ(defaults.Styles()[1].fields,
              "微软雅黑,54,&H00FFFFFF,&H00FFFFFF,&H19533B3B,&H910E0807,0,0,0,0,100.0,100.0,0.0,"
              "0.0,1,3.1,1.2,8,135,135,25,1");
    EXPECT_EQ(defaults.ToStored(), kDefaultAssStyles);
    EXPECT_EQ(AssStyleList::FromStored("").Count(), 0);
    EXPECT_EQ(AssStyleList().ToStored(), "");
    // Incomplete rows are kept: B has no `||` and gets empty fields, and the fields of C end at
    // the second `||`, which leaves 1.
    const AssStyleList odd = AssStyleList::FromStored("A||x,y(/*)B(/*)C||1||2");
    EXPECT_EQ(odd.Styles(), (std::vector<AssStyle>{{"A", "x,y"}, {"B", ""}, {"C", "1"}}));
    EXPECT_EQ(odd.NameAt(2), "C");
    // An index past either end gives an empty name.
    EXPECT_EQ(odd.NameAt(3), "");
    EXPECT_EQ(odd.NameAt(-1), "");
}

TEST(AssStyleList, PasteAndImport) {
    // The prefix must match exactly, in case, without a blank in front and with the space after
    // the colon.
    EXPECT_TRUE(AssStyleList::IsPastable("Style: Top,Arial"));
    EXPECT_FALSE(AssStyleList::IsPastable("style: Top,Arial"));
    EXPECT_FALSE(AssStyleList::IsPastable(" Style: Top"));
    EXPECT_FALSE(AssStyleList::IsPastable("Style:Top"));

    AssStyleList list = AssStyleList::Defaults();
    // An existing name gets the new fields and no row is added.
    EXPECT_TRUE(list.Import(std::string("Style: Default,") + kFields));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Styles()[0].fields, kFields);
    // Import tells whether the list changed, so the same fields a second time give false.
    EXPECT_FALSE(list.Import(std::string("Style: Default,") + kFields));
    // A new name is appended; only the first line of the text counts.
    EXPECT_TRUE(list.Import(std::string("Style: 新样式,") + kFields + "\r\nStyle: Other,x\r\n"));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Default", "Default-Head", "新样式"}));
    EXPECT_EQ(list.Styles()[2].fields, kFields);
    // The first seven characters go whatever they are; no comma leaves the fields empty.
    EXPECT_TRUE(list.Import("样式：一二三四五Plain"));
    // `Style: ` has seven characters, and so has `样式：一二三四`. Counting goes by character and not by
    // byte, which leaves 五Plain. The text would not pass IsPastable, so Import does not depend on
    // that check.
    EXPECT_EQ(list.Styles()[3], (AssStyle{"五Plain", ""}));
    EXPECT_FALSE(list.Import(""));
    EXPECT_EQ(list.Count(), 4);
}

TEST(AssStyleList, RowMenuCommands) {
    AssStyleList list = AssStyleList::FromStored("A||1(/*)B||2(/*)C||3");
    EXPECT_FALSE(list.MoveUp(0));
    EXPECT_FALSE(list.MoveDown(2));
    EXPECT_FALSE(list.Delete(3));
    EXPECT_FALSE(list.MoveUp(-1));
    // The refused commands above must leave the rows as they were.
    EXPECT_EQ(list.ToStored(), "A||1(/*)B||2(/*)C||3");
    EXPECT_TRUE(list.MoveDown(0));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_TRUE(list.MoveUp(2));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "C", "A"}));
    // After the two moves row 1 is C, so A and B remain.
    EXPECT_TRUE(list.Delete(1));
    EXPECT_EQ(list.ToStored(), "B||2(/*)A||1");
}

TEST(AssStyleList, ConfigKeyMissingEmptyAndStored) {
    test::TempDir dir;
    const std::string config = dir / "config";
    EXPECT_EQ(LoadAssStyles(config), AssStyleList::Defaults());
    // A stored empty list is not a missing key. Treating both alike would bring the defaults back
    // after a user had deleted every style.
    ASSERT_TRUE(StoreAssStyles(config, AssStyleList()));
    EXPECT_EQ(LoadAssStyles(config).Count(), 0);
    const AssStyleList two = AssStyleList::FromStored("甲||1,2(/*)乙||3");
    ASSERT_TRUE(StoreAssStyles(config, two));
    EXPECT_EQ(ReadSetting(config, "ASS", "样式", ""), "甲||1,2(/*)乙||3");
    EXPECT_EQ(LoadAssStyles(config), two);
}

TEST(FadeText, NeverEmptyOrNegative) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The digits in front are kept as typed, so 012 keeps its zero and 12a becomes 12. Text
    // without such digits and negative numbers become 0.
    const Case cases[] = {{"", "0"},      {"-5", "0"},   {"120", "120"}, {"0", "0"},
                          {"012", "012"}, {"12a", "12"}, {"abc", "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeFadeText(c.typed), c.kept) << c.typed;
    }
    test::TempDir dir;
    const std::string config = dir / "config";
    EXPECT_EQ(LoadFadeText(config, "淡入"), "120");
    // Written directly, without being normalized, so loading has to apply the same rule.
    ASSERT_TRUE(WriteSetting(config, "ASS", "浅出", "-30"));
    EXPECT_EQ(LoadFadeText(config, "浅出"), "0");
}

} // namespace
} // namespace vorlane
