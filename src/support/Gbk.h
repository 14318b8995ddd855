#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// GBK (code page 936), the encoding of Vorlane's config file and run log and the measure of
// subtitle length and file-name length. Texts inside Vorlane are UTF-8; one table, generated
// from glibc's GBK converter and kept in the tree (GbkTable.inc), gives every character's GBK
// form and every GBK form's character, the same on every platform.

// Encodes a text as GBK; a character GBK lacks (and a malformed UTF-8 byte) becomes "?".
std::string TextToGbk(std::string_view text);

// Decodes GBK bytes; a byte sequence that is not GBK becomes U+FFFD.
std::string GbkToText(std::string_view bytes);

// Number of bytes of TextToGbk(text), without making it.
std::size_t GbkLength(std::string_view text);

// Character counts the way JianYing users count subtitle length: on the GBK form of a text,
// walking bytes, a byte below 0xA1 is one character (one byte), a byte of 0xA1 or more starts a
// two-byte character. ASCII counts one each, each GB2312 character one.

// Number of characters by the GBK walk.
int CharCount(std::string_view text);

// GBK bytes taken by the first n characters; 0 for n = 0; -1 when n is negative or larger
// than the text's length in GBK bytes.
int CharsToBytes(std::string_view text, int n);

// The first n characters and everything after them. The cut is made on the GBK walk and then
// moved forward to the next whole character, so a text is never split inside a character.
std::string LeftChars(std::string_view text, int n);
std::string RightChars(std::string_view text, int n);

// Byte offset in the UTF-8 text where LeftChars(text, n) ends.
std::size_t CharsToUtf8Offset(std::string_view text, int n);

// Cuts a text to at most maxBytes bytes of its GBK form without splitting a character
// (used for file names).
std::string CutToGbkBytes(std::string_view text, int maxBytes);

} // namespace vorlane
