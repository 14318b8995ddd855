/*
 * Converts a snippet to a form that survives its place in a delimited line of a GBK file, and back
 * again. Writing first tests whether the plain text would survive; only if not does it walk the
 * characters and escape the risky ones behind a marker. Reading lets that marker alone decide
 * whether to decode, then consumes the text from the front, one escape or one byte at a time. The
 * two directions must change together, since each escape written has to be one the reader knows.
 */
#include "hotkeys/SnippetEscaping.h"

#include "support/Encoding.h"
#include "support/Gbk.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace vorlane {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// The characters of a text, each as its UTF-8 bytes.
std::vector<std::string> Characters(std::string_view text) {
    const std::u16string wide = TextToWide(text);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // A high surrogate takes the next unit with it, so a character beyond U+FFFF stays one
        // element and gets one escape.
        const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size();
        out.push_back(WideToText(std::u16string_view(wide).substr(i, pair ? 2 : 1)));
        i += pair ? 1 : 0;
    }
    return out;
}

std::uint32_t CodePoint(std::string_view character) {
    const std::u16string wide = TextToWide(character);
    if (wide.size() == 2) {
        // For U+1F600 the units are D83D and DE00: 10000 + (3D << 10) + 200 in hex gives 1F600.
        return 0x10000 + ((wide[0] - 0xD800u) << 10) + (wide[1] - 0xDC00u);
    }
    return wide.empty() ? 0 : wide[0];
}

bool IsBlank(std::string_view character) {
    return character == " " || character == kIdeographicSpace;
}

bool GbkHolds(std::string_view text) {
    // A character that GBK lacks does not survive the round trip, so the texts differ.
    return GbkToText(TextToGbk(text)) == text;
}

bool NeedsEscaping(std::string_view snippet) {
    // The marker test protects plain text that happens to begin with the marker; stored unchanged,
    // it would be decoded on reading.
    return snippet.find_first_of("\r\n") != std::string_view::npos ||
           snippet.find("||") != std::string_view::npos ||
           snippet.find("(/*)") != std::string_view::npos || snippet.ends_with(' ') ||
           snippet.ends_with(kIdeographicSpace) || snippet.starts_with(kEscapedSnippetMarker) ||
           !GbkHolds(snippet);
}

std::string CodePointEscape(std::string_view character) {
    // Eight hex digits hold any 32-bit value, so the conversion cannot run out of room.
    char hex[8];
    const auto end = std::to_chars(hex, hex + sizeof hex, CodePoint(character), 16).ptr;
    return "\\u{" + std::string(hex, end) + "}";
}

// Reads "\u{hex}" at the start of text; the character and the length read, or nothing.
bool ReadCodePointEscape(std::string_view text, std::string& character, std::size_t& length) {
    if (!text.starts_with("\\u{")) {
        return false;
    }
    const std::size_t close = text.find('}');
    if (close == std::string_view::npos || close == 3 || close > 9) {
        return false;
    }
    std::uint32_t cp = 0;
    const auto [end, error] = std::from_chars(text.data() + 3, text.data() + close, cp, 16);
    // Stopping short of the brace means a character that is not a hex digit. Surrogate values are
    // refused because alone they are no character.
    if (error != std::errc() || end != text.data() + close || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    std::u16string wide;
    if (cp >= 0x10000) {
        wide.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        wide.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        wide.push_back(static_cast<char16_t>(cp));
    }
    character = WideToText(wide);
    length = close + 1;
    return true;
}

} // namespace

std::string StoredSnippet(std::string_view snippet) {
    if (!NeedsEscaping(snippet)) {
        return std::string(snippet);
    }
    const std::vector<std::string> chars = Characters(snippet);
    // Ends as the index of the first trailing blank, or the size if there is none. "a b " gives 3,
    // so only the last space is escaped.
    std::size_t trailingBlanks = chars.size();
    while (trailingBlanks > 0 && IsBlank(chars[trailingBlanks - 1])) {
        --trailingBlanks;
    }
    std::string out(kEscapedSnippetMarker);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const std::string& c = chars[i];
        if (c == "\\") {
            out += "\\\\";
        } else if (c == "\n") {
            out += "\\n";
        } else if (c == "\r") {
            out += "\\r";
        } else if (c == "|" || c == "(" || i >= trailingBlanks || !GbkHolds(c)) {
            out += CodePointEscape(c);
        } else {
            out += c;
        }
    }
    return out;
}

std::string SnippetFromStored(std::string_view stored) {
    if (!stored.starts_with(kEscapedSnippetMarker)) {
        return std::string(stored);
    }
    std::string_view rest = stored.substr(kEscapedSnippetMarker.size());
    std::string out;
    while (!rest.empty()) {
        std::string character;
        std::size_t length = 0;
        // Both backslashes go at once, so the second cannot pair with a following "n" and turn
        // into a line break.
        if (rest.starts_with("\\\\")) {
            out += '\\';
            rest.remove_prefix(2);
        } else if (rest.starts_with("\\n")) {
            out += '\n';
            rest.remove_prefix(2);
        } else if (rest.starts_with("\\r")) {
            out += '\r';
            rest.remove_prefix(2);
        } else if (ReadCodePointEscape(rest, character, length)) {
            out += character;
            rest.remove_prefix(length);
        } else {
            // Copying single bytes keeps multi-byte characters whole, since no later byte of a
            // UTF-8 character equals a backslash.
            out += rest.front();
            rest.remove_prefix(1);
        }
    }
    return out;
}

} // namespace vorlane
