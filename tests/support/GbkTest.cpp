#include "support/Gbk.h"

#include "support/Encoding.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace vorlane {
namespace {

TEST(Gbk, RoundTripsChineseAndMarksMissingCharactersWithQuestionMarks) {
    const std::string text = "你好，abc（hh）";
    const std::string gbk = TextToGbk(text);
    EXPECT_EQ(gbk, "\xC4\xE3\xBA\xC3\xA3\xAC"
                   "abc\xA3\xA8hh\xA3\xA9");
    EXPECT_EQ(GbkToText(gbk), text);
    // An emoji and a Korean syllable have no GBK form.
    EXPECT_EQ(TextToGbk("a😀b한c"), "a?b?c");
}

TEST(Gbk, InvalidGbkBytesDecodeToReplacementCharacters) {
    EXPECT_EQ(GbkToText("a\xFF"), "a\xEF\xBF\xBD");
}

// Every character of the Basic Multilingual Plane converts as iconv converts it alone (the
// conversion looks characters up in a table built once).
TEST(Gbk, EveryCharacterConvertsAsIconvConvertsIt) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int mismatches = 0;
    for (char32_t cp = 1; cp < 0x10000 && mismatches < 5; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        const std::string text = WideToText(std::u16string(1, static_cast<char16_t>(cp)));
        char out[8];
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool converted =
            iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
        const std::string expected =
            converted ? std::string(out, static_cast<std::size_t>(outPtr - out)) : "?";
        if (TextToGbk(text) != expected) {
            ++mismatches;
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
        }
    }
    iconv_close(cd);
    EXPECT_EQ(TextToGbk("a\xFF"
                        "b"),
              "a?b");               // a malformed byte
    EXPECT_EQ(TextToGbk("😀"), "?"); // beyond the plane: GBK has no four-byte forms
}

TEST(GbkHelpers, CountAndCutCharacters) {
    EXPECT_EQ(CharCount("你（hh）好"), 6);
    EXPECT_EQ(CharCount(""), 0);
    EXPECT_EQ(CharsToBytes("你好a", 2), 4);
    EXPECT_EQ(CharsToBytes("你好a", 0), 0);
    EXPECT_EQ(CharsToBytes("你好a", -1), -1);
    EXPECT_EQ(CharsToBytes("你好a", 6), -1);
    EXPECT_EQ(LeftChars("你好世界", 1), "你");
    EXPECT_EQ(RightChars("你好世界", 1), "好世界");
    EXPECT_EQ(LeftChars("ab你", 3), "ab你");
    EXPECT_EQ(RightChars("ab你", 5), "");
    EXPECT_EQ(LeftChars("a😀b", 2), "a😀");
    EXPECT_EQ(CutToGbkBytes("你好ab", 3), "你");
    EXPECT_EQ(CutToGbkBytes("你好ab", 5), "你好a");
}

// The length and the cuts follow the conversion's own steps, malformed bytes included: a cut
// never leaves part of a character on either side.
TEST(GbkHelpers, LengthAndCutsFollowTheConversion) {
    const char* texts[] = {"",
                           "abc",
                           "你好，世界",
                           "a😀b한c",
                           "a\xFF你\xE4\xBD",
                           "\xE4"
                           "a你"};
    for (const std::string text : texts) {
        EXPECT_EQ(GbkLength(text), TextToGbk(text).size()) << text;
        for (int n = 0; n <= CharCount(text) + 1; ++n) {
            const std::string left = LeftChars(text, n);
            EXPECT_EQ(left + RightChars(text, n), text) << text << " " << n;
            EXPECT_EQ(TextToGbk(left) + TextToGbk(RightChars(text, n)), TextToGbk(text))
                << text << " " << n;
        }
        for (int bytes = 0; bytes <= static_cast<int>(GbkLength(text)); ++bytes) {
            EXPECT_LE(GbkLength(CutToGbkBytes(text, bytes)), static_cast<std::size_t>(bytes));
        }
    }
}

} // namespace
} // namespace vorlane
