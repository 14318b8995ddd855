/*
 * Feeds a subtitle decoder bytes in known encodings and compares the text, the encoding's name and
 * the ok flag it gives back. Wide texts are turned into bytes by shifting, so one UTF-8 string
 * serves as the expected result for several encodings. Bad input must be refused whole, without a
 * partial or patched text. The last test puts the same strictness to the plain charset conversion.
 */
#include "support/TextDecoding.h"

#include <gtest/gtest.h>

#include "support/Gbk.h"

namespace vorlane {
namespace {

// The bytes of a UTF-16 or UTF-32 text, in either byte order.
template <typename Char> std::string UnitsAsBytes(std::basic_string_view<Char> units, bool big) {
    std::string out;
    for (const Char unit : units) {
        for (std::size_t k = 0; k < sizeof(Char); ++k) {
            // The shift picks the byte by value, so the host's own byte order plays no part. For
            // the char16_t 0x4F60, big gives shifts 8, 0 and bytes 4F 60; little gives 0, 8 and 60
            // 4F.
            const std::size_t shift = 8 * (big ? sizeof(Char) - 1 - k : k);
            out.push_back(static_cast<char>((static_cast<std::uint32_t>(unit) >> shift) & 0xFF));
        }
    }
    return out;
}

std::string Utf16(std::u16string_view text, bool big) {
    return UnitsAsBytes(text, big);
}
std::string Utf32(std::u32string_view text, bool big) {
    return UnitsAsBytes(text, big);
}

// Pure ASCII, so these bytes are the same in UTF-8, GBK, Big5 and Windows-1252 and only what
// follows them tells the encodings apart.
const char* const kCue = "1\r\n00:00:01,000 --> 00:00:02,000\r\n";

TEST(DecodeSubtitleText, EachEncodingReadsWithTheRightCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        const char* encoding; // nullptr: any name
    };
    // The last character lies above U+FFFF: it is the surrogate pair D834 DD1E in UTF-16 but a
    // single unit in UTF-32.
    const std::u16string cue16 = u"1\r\n00:00:01,000 --> 00:00:02,000\r\n你好𝄞\r\n";
    const std::u32string cue32 = U"1\r\n00:00:01,000 --> 00:00:02,000\r\n你好𝄞\r\n";
    const std::string cue8 = std::string(kCue) + "你好𝄞\r\n";
    // Marks with zero bytes need an explicit length, or the string would end at the first zero.
    // The UTF-32 LE mark begins with the UTF-16 LE one, so the longer mark has to win.
    const Case cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + cue8, cue8, "UTF-8"},
        {"UTF-8 without a mark", cue8, cue8, "UTF-8"},
        {"UTF-16 LE with its mark (Notepad's Unicode)", "\xFF\xFE" + Utf16(cue16, false), cue8,
         "UTF-16LE"},
        {"UTF-16 BE with its mark", "\xFE\xFF" + Utf16(cue16, true), cue8, "UTF-16BE"},
        {"UTF-32 LE with its mark", std::string("\xFF\xFE\0\0", 4) + Utf32(cue32, false), cue8,
         "UTF-32LE"},
        {"UTF-32 BE with its mark", std::string("\0\0\xFE\xFF", 4) + Utf32(cue32, true), cue8,
         "UTF-32BE"},
        {"UTF-16 LE without a mark", Utf16(cue16, false), cue8, "UTF-16LE"},
        {"UTF-16 BE without a mark", Utf16(cue16, true), cue8, "UTF-16BE"},
        // Short GBK texts, which the detector alone takes for Greek or Thai.
        {"GBK, four characters", kCue + TextToGbk("你好世界"), std::string(kCue) + "你好世界",
         "GBK"},
        {"GBK, one character", kCue + TextToGbk("好"), std::string(kCue) + "好", "GBK"},
        {"GBK with full-width punctuation",
         kCue + TextToGbk("大家好，欢迎收看今天的节目。\r\n我们来聊一聊字幕！"),
         std::string(kCue) + "大家好，欢迎收看今天的节目。\r\n我们来聊一聊字幕！", "GBK"},
        {"Big5",
         kCue + std::string("\xa4\x6a\xae\x61\xa6\x6e\xa1\x41\xc5\x77\xaa\xef\xa6\xac"
                            "\xac\xdd\xa4\xb5\xa4\xd1\xaa\xba\xb8\x60\xa5\xd8"),
         std::string(kCue) + "大家好，歡迎收看今天的節目", "Big5"},
        // 0x92 is the right quote in Windows-1252 and a control character in every ISO-8859.
        {"Windows-1252",
         kCue + std::string("Le pr\xe9sentateur a d\xe9j\xe0 parl\xe9 \xe0 l\x92\xe9quipe"),
         std::string(kCue) + "Le présentateur a déjà parlé à l’équipe", "Windows-1252"},
        {"a short Western text", kCue + std::string("Le pr\xe9sentateur"),
         std::string(kCue) + "Le présentateur", nullptr},
        {"zero bytes padding UTF-8 are dropped", cue8 + std::string(3, '\0'), cue8, "UTF-8"},
    };
    for (const auto& c : cases) {
        const DecodedText decoded = DecodeSubtitleText(c.bytes);
        EXPECT_TRUE(decoded.ok) << c.name;
        EXPECT_EQ(decoded.text, c.text) << c.name;
        if (c.encoding != nullptr) {
            EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        }
    }
}

TEST(DecodeSubtitleText, BytesNoEncodingReadsCleanlyAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The lone surrogate's literal is split because \xD800b would be read as one hex escape. The
    // last case holds 00 00 11 00 after its mark, which is 0x110000, one past the highest code
    // point.
    const Case cases[] = {
        // 0xFF starts no GBK character and 0x81 is undefined in Windows-1252.
        {"undecodable bytes", kCue + std::string("hi\xFF\x81\r\n")},
        {"UTF-8 mark before bytes that are not UTF-8", "\xEF\xBB\xBF" + std::string(kCue) + "\xC4"},
        {"UTF-16 with an odd byte at the end", "\xFF\xFE" + Utf16(u"ab", false) + "c"},
        {"UTF-16 with a lone surrogate", "\xFE\xFF" + Utf16(u"a\xD800"
                                                            u"b",
                                                            true)},
        {"UTF-32 above U+10FFFF", std::string("\xFF\xFE\0\0\0\0\x11\0", 8)},
    };
    for (const auto& c : cases) {
        const DecodedText decoded = DecodeSubtitleText(c.bytes);
        EXPECT_FALSE(decoded.ok) << c.name;
        EXPECT_EQ(decoded.text, "") << c.name;
        // If the text is not empty after all, this tells whether replacement characters were put
        // in for the bad bytes.
        EXPECT_EQ(decoded.text.find("\xEF\xBF\xBD"), std::string::npos) << c.name;
    }
}

TEST(CharsetToUtf8, IsStrict) {
    EXPECT_EQ(CharsetToUtf8("\xC4\xE3", "GB18030"), "你");
    EXPECT_EQ(CharsetToUtf8("\xC4", "GB18030"), std::nullopt); // cut off
    // The good "a" before the bad byte is not returned either.
    EXPECT_EQ(CharsetToUtf8("a\x81", "WINDOWS-1252"), std::nullopt);
    EXPECT_EQ(CharsetToUtf8("a", "NO-SUCH-CHARSET"), std::nullopt);
    // Each 0xE9 becomes two UTF-8 bytes, so the output has to grow to twice the input.
    EXPECT_EQ(CharsetToUtf8(std::string(100000, '\xE9'), "WINDOWS-1252")->size(), 200000u);
}

} // namespace
} // namespace vorlane
