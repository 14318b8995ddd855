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

namespace vorlane {
namespace {

TEST(CodePointsOf, DecodesWholeCharactersAndMarksMalformedBytesAsAsked) {
    // A four-byte character, a lone continuation byte, a cut-off three-byte lead, an overlong
    // slash: each malformed byte is one code point of its own.
    const std::string text = "a\xF0\x9F\x98\x80\x80\xE5\xAD\xC0\xAF字";
    EXPECT_EQ(CodePointsOf(text, MalformedByte::Keep),
              (std::u32string{U'a', U'\U0001F600', 0x80, 0xE5, 0xAD, 0xC0, 0xAF, U'字'}));
    EXPECT_EQ(CodePointsOf(text, MalformedByte::Replace),
              (std::u32string{U'a', U'\U0001F600', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, U'字'}));
    EXPECT_EQ(CodePointsOf("", MalformedByte::Keep), std::u32string());
}

} // namespace
} // namespace vorlane

namespace vorlane {
namespace {

TEST(Utf8, CleanTextsHaveNoZeroByte) {
    const std::string longAscii(100, 'a');
    EXPECT_TRUE(IsCleanUtf8(longAscii + "你好"));
    EXPECT_FALSE(IsCleanUtf8(longAscii + std::string(1, '\0') + longAscii)); // in a word
    EXPECT_FALSE(IsCleanUtf8(std::string("ab\0", 3)));                       // in the tail
    EXPECT_FALSE(IsCleanUtf8(longAscii + "\xFF"));
    EXPECT_TRUE(IsValidUtf8(std::string("a\0b", 3)));
    EXPECT_TRUE(IsCleanUtf8(""));
}

} // namespace
} // namespace vorlane
