#include "support/Gbk.h"

#include "support/Encoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

// The table is generated from glibc's converter; where glibc is, the tests hold the table to it.
#if defined(__GLIBC__)
#include <iconv.h>
#define VORLANE_HAVE_GLIBC_ICONV 1
#endif

namespace vorlane {
namespace {

#ifdef VORLANE_HAVE_GLIBC_ICONV
// GBK bytes decoded by iconv the way Vorlane decodes: each byte that begins no character
// becomes U+FFFD and decoding goes on at the next byte.
std::string IconvGbkToText(iconv_t cd, std::string_view bytes) {
    std::string out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data() + pos);
        std::size_t inLeft = bytes.size() - pos;
        char buffer[256];
        for (;;) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc != static_cast<std::size_t>(-1) || errno != E2BIG) {
                break;
            }
        }
        pos = bytes.size() - inLeft;
        if (pos < bytes.size()) {
            out.append("\xEF\xBF\xBD");
            ++pos;
        }
    }
    return out;
}
#endif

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

// Every character of the Basic Multilingual Plane converts as glibc's iconv converts it alone:
// the table kept in the tree is still the one its generator makes.
TEST(Gbk, EveryCharacterConvertsAsIconvConvertsIt) {
#ifndef VORLANE_HAVE_GLIBC_ICONV
    GTEST_SKIP() << "glibc's iconv, the source of the GBK table, is not on this system";
#else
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
#endif
}

// Every byte and every pair of bytes decodes as glibc's iconv decodes it, and so do random runs
// of lead, trail and stray bytes (a lead byte before a byte that cannot follow it, a lead byte
// at the end).
TEST(Gbk, EveryFormDecodesAsIconvDecodesIt) {
#ifndef VORLANE_HAVE_GLIBC_ICONV
    GTEST_SKIP() << "glibc's iconv, the source of the GBK table, is not on this system";
#else
    iconv_t cd = iconv_open("UTF-8", "GBK");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int mismatches = 0;
    for (int first = 0; first < 256 && mismatches < 5; ++first) {
        std::string bytes(1, static_cast<char>(first));
        if (GbkToText(bytes) != IconvGbkToText(cd, bytes)) {
            ++mismatches;
            ADD_FAILURE() << "byte " << std::hex << first;
        }
        bytes.push_back('\0');
        for (int second = 0; second < 256 && mismatches < 5; ++second) {
            bytes[1] = static_cast<char>(second);
            if (GbkToText(bytes) != IconvGbkToText(cd, bytes)) {
                ++mismatches;
                ADD_FAILURE() << "bytes " << std::hex << first << " " << second;
            }
        }
    }
    const unsigned char alphabet[] = {'a',  0x30, 0x40, 0x7F, 0x80, 0x81,
                                      0xA1, 0xB0, 0xC4, 0xE3, 0xFE, 0xFF};
    std::mt19937 rng(936);
    for (int n = 0; n < 5000 && mismatches < 5; ++n) {
        std::string bytes;
        const int length = static_cast<int>(rng() % 9);
        for (int i = 0; i < length; ++i) {
            bytes.push_back(static_cast<char>(alphabet[rng() % sizeof alphabet]));
        }
        if (GbkToText(bytes) != IconvGbkToText(cd, bytes)) {
            ++mismatches;
            ADD_FAILURE() << "run of " << bytes.size() << " bytes, case " << n;
        }
    }
    iconv_close(cd);
#endif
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
