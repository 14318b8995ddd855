#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The text of a file made elsewhere (subtitle files from other tools, Windows Notepad, subtitle
// sites), whatever its encoding, as UTF-8.
struct DecodedText {
    bool ok = false;      // false: no encoding reads the bytes cleanly; text is empty
    std::string text;     // UTF-8 without a byte order mark and without zero characters
    std::string encoding; // the name shown to the user: "UTF-8", "UTF-16LE", "GBK", "Big5", ...
};

// Decides the encoding and decodes. A byte order mark decides (UTF-8, UTF-16 LE/BE, UTF-32
// LE/BE). Without one, well-formed UTF-8 is UTF-8; UTF-16 without a mark is told by its zero
// bytes; anything else goes to the charset detector, with GBK preferred for text whose non-ASCII
// bytes come in pairs that read as GBK (short Chinese texts fool every detector). Decoding is
// strict: a byte sequence the encoding does not define, or a control character where text
// should be, rules the encoding out; the text is refused rather than patched with U+FFFD.
DecodedText DecodeSubtitleText(std::string_view bytes);

// The charset the detector guesses for the bytes, in its own naming ("GB18030", "BIG5",
// "WINDOWS-1252", ...); empty when it has no guess or no detector is built in.
std::string DetectCharset(std::string_view bytes);

// Converts bytes of the named charset (detector naming) to UTF-8, strictly: nothing when a byte
// sequence is not defined in the charset or the charset is unknown. Implemented per system
// (iconv on POSIX).
std::optional<std::string> CharsetToUtf8(std::string_view bytes, const std::string& charset);

} // namespace vorlane
