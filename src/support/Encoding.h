#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// Texts inside Vorlane are UTF-8 std::string: these check and decode UTF-8 at the file
// boundary (JianYing documents and subtitle files are UTF-8) and give the UTF-16 forms. The
// GBK of the config file and the run log is support/Gbk.h.

// Decodes UTF-8 bytes up to the first zero byte. Malformed sequences become U+FFFD, so the
// result is always valid UTF-8.
std::string Utf8ToText(std::string_view bytes);

// UTF-16 forms, for platform calls and for counting UTF-16 code units.
std::u16string TextToWide(std::string_view text);
std::string WideToText(std::u16string_view wide);

// Number of UTF-16 code units the text takes (JianYing's style ranges count these).
std::size_t Utf16Length(std::string_view text);

// Decodes the UTF-8 character at the start of `text`: its length in bytes, with its code point
// in `cp`; 0 when the bytes there are not a well-formed character (no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t DecodeUtf8Char(std::string_view text, char32_t& cp);

// Appends the UTF-8 form of a code point; a surrogate or a value past U+10FFFF becomes U+FFFD.
void AppendUtf8(char32_t cp, std::string& out);

// What a byte that does not begin a well-formed character becomes in CodePointsOf.
enum class MalformedByte {
    Replace, // U+FFFD
    Keep,    // the byte's own value (U+0080..U+00FF), so distinct bytes stay distinct
};

// The code points of a UTF-8 text, decoded by DecodeUtf8Char.
std::u32string CodePointsOf(std::string_view text, MalformedByte malformed);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 without a zero byte: such a text reads as itself
// (Utf8ToText changes nothing) and parsers that stop at a zero byte see all of it.
bool IsCleanUtf8(std::string_view bytes);

} // namespace vorlane
