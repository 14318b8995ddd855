#include "support/Encoding.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(Utf8ToText, StopsAtFirstZeroByte) {
    EXPECT_EQ(Utf8ToText(std::string_view("ab\0cd", 5)), "ab");
    EXPECT_EQ(Utf8ToText(""), "");
    EXPECT_EQ(Utf8ToText("\xE4\xBD\xA0\xE5\xA5\xBD"), "你好");
}

TEST(Utf8ToText, MalformedBytesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf8ToText("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A truncated three-byte sequence at the end.
    EXPECT_EQ(Utf8ToText("a\xE4\xBD"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(IsValidUtf8(Utf8ToText("\xC0\x80\xED\xA0\x80")));
}

TEST(Gbk, RoundTripsChineseAndMarksMissingCharactersWithQuestionMarks) {
    const std::string text = "你好，abc（hh）";
    const std::string gbk = TextToGbk(text);
    EXPECT_EQ(gbk, "\xC4\xE3\xBA\xC3\xA3\xAC"
                   "abc\xA3\xA8hh\xA3\xA9");
    EXPECT_EQ(GbkToText(gbk), text);
    // An emoji and a Korean syllable have no GBK form.
    EXPECT_EQ(TextToGbk("a😀b한c"), "a?b?c");
    EXPECT_EQ(ConvertEncoding(gbk, "GBK", "UTF-8"), text);
    EXPECT_EQ(ConvertEncoding(text, "utf-8", "gbk"), gbk);
}

TEST(Gbk, InvalidGbkBytesDecodeToReplacementCharacters) {
    EXPECT_EQ(GbkToText("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(Wide, ConvertsSurrogatePairsBothWays) {
    const std::string text = "a你😀";
    const std::u16string wide = TextToWide(text);
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[1], u'你');
    EXPECT_EQ(WideToText(wide), text);
    EXPECT_EQ(Utf16Length(text), 4u);
}

} // namespace
} // namespace vorlane
