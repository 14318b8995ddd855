/*
 * Converts between UTF-8, UTF-16 and code points, and checks UTF-8. DecodeUtf8Char holds the rules
 * for what is well-formed; the validity walk and the decoding loops call it at successive offsets
 * and step over one byte when it returns 0. AppendUtf8 is its counterpart for output. Nothing here
 * keeps state between calls.
 */
#include "support/Encoding.h"

#include <cstdint>
#include <cstring>

namespace vorlane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::size_t Utf8SequenceLength(std::string_view s) {
    char32_t ignored = 0;
    return DecodeUtf8Char(s, ignored);
}

} // namespace

// The lead byte sets the length and the first bits, and each continuation byte adds six more. E2
// 82 AC starts with 2, becomes 0x82, then 0x20AC. On a return of 0, cp may already hold partial
// bits, so callers must test the length first.
std::size_t DecodeUtf8Char(std::string_view text, char32_t& cp) {
    if (text.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        lo = b0 == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        hi = b0 == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < len) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        // Only the second byte has the narrowed range; later ones take 80 to BF. ED A0 80 would be
        // U+D800, and fails here because A0 is above 9F.
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

std::string Utf8ToText(std::string_view bytes) {
    const auto nul = bytes.find('\0');
    if (nul != std::string_view::npos) {
        bytes = bytes.substr(0, nul);
    }
    // Fast path: most documents are well-formed, so only scan.
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t len = Utf8SequenceLength(bytes.substr(i));
        if (len == 0) {
            out.append(kReplacement);
            // Moving on by one byte gives each bad byte its own replacement: a text cut off after
            // E2 82 ends in two of them.
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

namespace {

// Walks the bytes as UTF-8; with noZero, a zero byte fails the walk too.
template <bool NoZero> bool WalkUtf8(std::string_view bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // Skip runs of ASCII eight bytes at a time: JianYing documents are mostly ASCII and a
        // 100 MB draft is checked on every read.
        while (i + 8 <= n) {
            std::uint64_t word;
            // memcpy reads the word at any alignment.
            std::memcpy(&word, bytes.data() + i, sizeof word);
            // The first test finds a byte of 80 or above. The second finds a zero: 00 minus 1
            // borrows and sets the high bit, while 41 minus 1 is 40 and leaves it clear. The break
            // only ends the fast run; the byte loop below finds the exact place.
            if ((word & kHighs) != 0 || (NoZero && ((word - kOnes) & ~word & kHighs) != 0)) {
                break;
            }
            i += 8;
        }
        while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) {
            if (NoZero && bytes[i] == '\0') {
                return false;
            }
            ++i;
        }
        if (i == n) {
            break;
        }
        const std::size_t len = Utf8SequenceLength(bytes.substr(i));
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    return WalkUtf8<false>(bytes);
}

bool IsCleanUtf8(std::string_view bytes) {
    return WalkUtf8<true>(bytes);
}

std::u32string CodePointsOf(std::string_view text, MalformedByte malformed) {
    std::u32string out;
    // Enough for any input, as each code point uses up at least one byte.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8Char(text.substr(i), cp);
        if (len == 0) {
            // A lone E9 becomes U+00E9 with Keep and U+FFFD with Replace.
            cp = malformed == MalformedByte::Keep ? static_cast<unsigned char>(text[i]) : U'\xFFFD';
            len = 1;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::u16string TextToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8Char(text.substr(i), cp);
        if (len == 0) {
            out.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
            // give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string WideToText(std::u16string_view wide) {
    std::string out;
    // Three bytes per unit is the most needed; a surrogate pair takes four bytes for two units.
    out.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t cp = wide[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner, including a high one at the very end, has no UTF-8
            // form.
            cp = 0xFFFD;
        }
        AppendUtf8(cp, out);
    }
    return out;
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Continuation bytes count nothing and lead bytes count for the whole character, two units
        // from F0 up. One ASCII letter, one three-byte and one four-byte character give 1 + 1 + 2
        // = 4. The text must be well-formed for this to match TextToWide.
        if ((b & 0xC0) != 0x80) {
            units += b >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

void AppendUtf8(char32_t cp, std::string& out) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace vorlane
