/*
 * Counts and cuts UTF-8 text by the characters and bytes of its GBK form. The walk helpers step
 * through the converted bytes, and CharsToUtf8Offset maps a cut found there back to the UTF-8
 * text. LeftChars and RightChars split at that offset, so for the same n their results join to the
 * whole text.
 */
#include "core/GbkText.h"

#include "core/TextCut.h"
#include "support/Encoding.h"

namespace vorlane {
namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Number of characters the GBK walk counts in the given GBK bytes.
int WalkCount(std::string_view gbk) {
    int count = 0;
    std::size_t i = 0;
    while (i < gbk.size()) {
        // A byte below 0xA1 counts alone; a higher one takes the next byte with it.
        i += static_cast<unsigned char>(gbk[i]) < 0xA1 ? 1 : 2;
        ++count;
    }
    return count;
}

// GBK bytes taken by the first n walk characters, or -1 when the text is too short.
int WalkBytes(std::string_view gbk, int n) {
    // Tests n against bytes, not characters: for two double-byte characters, 5 gives -1 but 3
    // gives all 4 bytes.
    if (n < 0 || static_cast<std::size_t>(n) > gbk.size()) {
        return -1;
    }
    std::size_t i = 0;
    for (int k = 0; k < n && i < gbk.size(); ++k) {
        i += static_cast<unsigned char>(gbk[i]) < 0xA1 ? 1 : 2;
    }
    return static_cast<int>(i);
}

std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    // A stray continuation byte counts as one, so the loops below still advance on malformed text.
    return 1;
}

} // namespace

int VisibleCharCount(std::string_view text) {
    const std::string stripped = ReplaceAll(text, kLineBreakMarker, "");
    if (stripped.empty()) {
        return 0;
    }
    if (IsAscii(stripped)) {
        return static_cast<int>(stripped.size());
    }
    return WalkCount(TextToGbk(stripped));
}

int CharCount(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (IsAscii(text)) {
        return static_cast<int>(text.size());
    }
    return WalkCount(TextToGbk(text));
}

// The result is an offset into the GBK form, not into text: for "中a文", 2 characters give 3.
int CharsToBytes(std::string_view text, int n) {
    if (n == 0) {
        return 0;
    }
    return WalkBytes(TextToGbk(text), n);
}

std::size_t CharsToUtf8Offset(std::string_view text, int n) {
    if (n <= 0) {
        return 0;
    }
    const std::string gbk = TextToGbk(text);
    int bytes = WalkBytes(gbk, n);
    if (bytes < 0) {
        bytes = static_cast<int>(gbk.size());
    }
    // Walk the UTF-8 characters, adding up their GBK lengths, until the cut is reached.
    std::size_t utf8 = 0;
    int gbkPos = 0;
    // For "中a文" and n = 2 the cut is at GBK byte 3: 中 brings gbkPos to 2, a to 3, and the result
    // is 4.
    while (utf8 < text.size() && gbkPos < bytes) {
        const std::size_t len = Utf8Length(static_cast<unsigned char>(text[utf8]));
        const std::string_view ch = text.substr(utf8, len);
        gbkPos += static_cast<int>(len == 1 ? 1 : TextToGbk(ch).size());
        utf8 += ch.size();
    }
    return utf8;
}

std::string LeftChars(std::string_view text, int n) {
    return std::string(text.substr(0, CharsToUtf8Offset(text, n)));
}

// n is the number of characters dropped from the front, not kept: "中a文" with 1 gives "a文".
std::string RightChars(std::string_view text, int n) {
    return std::string(text.substr(CharsToUtf8Offset(text, n)));
}

std::string CutToGbkBytes(std::string_view text, int maxBytes) {
    if (maxBytes <= 0) {
        return {};
    }
    std::size_t utf8 = 0;
    int gbkPos = 0;
    while (utf8 < text.size()) {
        const std::size_t len = Utf8Length(static_cast<unsigned char>(text[utf8]));
        const std::string_view ch = text.substr(utf8, len);
        const int chBytes = static_cast<int>(len == 1 ? 1 : TextToGbk(ch).size());
        // A character that does not fit whole is left out: "中a文" in 4 bytes gives "中a", since 文
        // would need 5.
        if (gbkPos + chBytes > maxBytes) {
            break;
        }
        gbkPos += chBytes;
        utf8 += ch.size();
    }
    return std::string(text.substr(0, utf8));
}

} // namespace vorlane
